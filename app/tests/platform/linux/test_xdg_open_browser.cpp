#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/hand_off_page.hpp"
#include "platform/linux/xdg_folders.hpp"
#include "platform/linux/xdg_open_browser.hpp"
#include "support/text.hpp"
#include "testing/linux/gateway_fixture.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/result_text.hpp"
#include "testing/temp_dir.hpp"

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
    std::shared_ptr<XdgFolders> folders = std::make_shared<XdgFolders>(environment);

    // An opener that copies its arguments, and the page its one argument names, into `record`.
    std::filesystem::path recording_opener() {
        auto record = root / "xdg-open.record";
        testing::write_tool(tools, "xdg-open",
                            "{ printf '%s\\n' \"$@\"; page=\"${1#file://}\"; [ -f \"$page\" ] && "
                            "stat -c '%a' \"$page\" && cat \"$page\"; } > '" +
                                record.string() + ".tmp'\nmv '" + record.string() + ".tmp' '" +
                                record.string() + "'\n");
        return record;
    }
};

TEST_F(XdgOpen, GetsTheAddressAsOneArgumentAndIsReaped) {
    auto record = root / "xdg-open.args";
    testing::write_tool(tools, "xdg-open",
                        R"(for a in "$@"; do printf '%s\n' "$a"; done > ')" + record.string() +
                            ".tmp'\nmv '" + record.string() + ".tmp' '" + record.string() +
                            "'\necho $$ >> '" + record.string() + "'");
    XdgOpenBrowser browser(environment, folders);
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

// The dashboard's token would stand on xdg-open's command line, then on the browser's, for every
// local user to read.
TEST_F(XdgOpen, AnAddressWithATokenGoesThroughAPrivatePageThatIsRemovedLater) {
    auto record = recording_opener();
    const auto private_folder = folders->private_temp_dir();
    ASSERT_TRUE(private_folder.ok());
    // A page an earlier run left behind.
    const auto stale = private_folder.value() / "open-0123456789abcdef01234567.html";
    testing::write_file(stale, "old");
    std::filesystem::last_write_time(stale,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));

    XdgOpenBrowser browser(environment, folders, std::chrono::milliseconds(1000));
    const std::string url = "http://127.0.0.1:18789/#token=Sekr1t&\"<x>";
    EXPECT_EQ(testing::failure_of(browser.open(url)), std::nullopt);
    ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(record); }));
    const std::string seen = read_file(record);
    auto lines = split(seen, '\n');
    ASSERT_GE(lines.size(), 3u) << seen;
    // The one argument names the page; only the page, which the opener could read, holds the token.
    EXPECT_EQ(lines[0].find("Sekr1t"), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[0].starts_with("file://" + private_folder.value().string() + "/open-")) << lines[0];
    EXPECT_EQ(lines[1], "600");
    EXPECT_NE(seen.find("content=\"0;url=http://127.0.0.1:18789/#token=Sekr1t&amp;&quot;&lt;x&gt;\""),
              std::string::npos)
        << seen;
    EXPECT_FALSE(std::filesystem::exists(stale));

    const std::filesystem::path page = lines[0].substr(std::string("file://").size());
    EXPECT_TRUE(testing::eventually([&] { return !std::filesystem::exists(page); }));
}

TEST_F(XdgOpen, AnAddressWithoutAFragmentIsHandedOverAsItIs) {
    auto record = recording_opener();
    XdgOpenBrowser browser(environment, folders);
    EXPECT_EQ(testing::failure_of(browser.open("https://x.test/a?b=1")), std::nullopt);
    ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(record); }));
    EXPECT_EQ(read_file(record), "https://x.test/a?b=1\n");
}

// Only an address whose fragment carries a token goes through a page; a page's own anchors and
// queries are handed over as they are.
TEST(HandOffPage, OnlyATokenInTheFragmentNeedsAPage) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://127.0.0.1:18789/#token=abc", true},
        {"http://127.0.0.1:18789/#a=1&token=abc", true},
        {"https://x.test/docs#install", false},
        {"https://x.test/?q=1#", false},
        {"https://x.test/?token=abc", false},
        {"https://x.test/", false},
    };
    for (const auto& [url, needed] : cases)
        EXPECT_EQ(needs_hand_off_page(url), needed) << url;
}

TEST(HandOffPage, FileUrlsEscapeWhatIsNotPlain) {
    EXPECT_EQ(file_url("/tmp/velmarinx-0/open-ab.html"), "file:///tmp/velmarinx-0/open-ab.html");
    EXPECT_EQ(file_url("/a b/%/#/\xE4\xB8\xAD"), "file:///a%20b/%25/%23/%E4%B8%AD");
}

TEST_F(XdgOpen, ThatCannotStartIsReported) {
    XdgOpenBrowser browser(
        std::make_shared<SnapshotEnvironment>(std::map<std::string, std::string>{{"PATH", tools.string()}}),
        folders);
    EXPECT_EQ(testing::failure_of(browser.open("https://x.test/")), "program not found");
}

}  // namespace
}  // namespace velmarinx
