#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "platform/linux/xdg_open_browser.hpp"
#include "support/linux/process_state.hpp"
#include "support/result_text.hpp"
#include "support/temp_dir.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

using testing::read_file;
using testing::TempDir;

// A stand-in for the system's opener in a folder of its own, which only the PATH names.
class XdgOpen : public ::testing::Test {
  protected:
    TempDir root;
    std::filesystem::path tools = root / "tools";
    std::shared_ptr<Environment> environment =
        testing::sandbox_environment(root.path(), tools.string() + ":/usr/bin:/bin");
};

TEST_F(XdgOpen, GetsTheAddressAsOneArgumentAndIsReaped) {
    auto record = root / "xdg-open.args";
    testing::write_tool(tools, "xdg-open",
                        R"(for a in "$@"; do printf '%s\n' "$a"; done > ')" + record.string() +
                            ".tmp'\nmv '" + record.string() + ".tmp' '" + record.string() +
                            "'\necho $$ >> '" + record.string() + "'");
    XdgOpenBrowser browser(environment);
    const std::string url = "https://x.test/a?b=1&c=2|d;e$(f)\"g\"%h%^i<j>k l";
    EXPECT_EQ(testing::failure_of(browser.open(url)), std::nullopt);
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string lines;
    for (int i = 0; i < 500; ++i) {
        lines = read_file(record);
        if (split(lines, '\n').size() >= 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto parts = split(lines, '\n');
    ASSERT_GE(parts.size(), 2u) << lines;
    EXPECT_EQ(parts[0], url);
    pid_t opener = std::stoi(parts[1]);
    bool reaped = false;
    for (int i = 0; i < 500 && !reaped; ++i) {
        reaped = testing::is_reaped(opener);
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(reaped);
}

TEST_F(XdgOpen, ThatCannotStartIsReported) {
    XdgOpenBrowser browser(
        std::make_shared<SnapshotEnvironment>(std::map<std::string, std::string>{{"PATH", tools.string()}}));
    EXPECT_EQ(testing::failure_of(browser.open("https://x.test/")), "program not found");
}

}  // namespace
}  // namespace velmarinx
