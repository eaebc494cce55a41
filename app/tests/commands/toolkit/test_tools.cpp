/*
 * Exercises the helpers that find tools, build commands for them and open the browser, using real
 * shell scripts in a sandbox. Scripts go either into the tools folder on PATH or into the portable
 * Node.js folder under the sandbox home, which only the augmented path reaches. The commands that
 * come back are then run through the context's process runner, so lookup, quoting and start errors
 * are checked by their effect.
 */
#include <gtest/gtest.h>

#include "commands/toolkit/augmented_path.hpp"
#include "commands/toolkit/npm_prefix.hpp"
#include "commands/toolkit/tools.hpp"
#include "platform/linux/xdg_open_browser.hpp"
#include "support/process_state.hpp"
#include "support/result_text.hpp"
#include "support/sandbox_context.hpp"
#include "support/temp_dir.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_tool;

class Tools : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clears a prefix cached by an earlier test in the same process, which would point into
        // that test's folder.
        reset_npm_prefix_cache();
        // npm's prefix query must meet a fake, never the machine's npm.
        write_tool(tools, "npm", "echo " + (root / "no-prefix").string());
    }
    void TearDown() override { reset_npm_prefix_cache(); }
    TempDir root;
    std::filesystem::path tools = root / "tools";
    CommandContext context = testing::sandbox_context(root.path(), tools.string() + ":/usr/bin:/bin");
};

TEST_F(Tools, FindToolSearchesTheAugmentedPath) {
    // Not on PATH, but in the portable Node.js folder this program installs.
    auto node_bin = root / "home/.local/share/Programs/nodejs/bin";
    write_tool(node_bin, "velmarin", "echo hi");
    auto found = find_tool(context, "velmarin");
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found.value(), node_bin / "velmarin");

    auto missing = find_tool(context, "no-such-tool");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "no-such-tool is not installed or not in PATH");
}

// A folder usually has its execute bits set, so testing the permission alone would accept it as a
// tool.
TEST_F(Tools, FindToolSkipsWhatCannotRun) {
    testing::write_file(tools / "plain", "not executable");
    std::filesystem::create_directories(tools / "folder");
    EXPECT_FALSE(find_tool(context, "plain").ok());
    EXPECT_FALSE(find_tool(context, "folder").ok());
}

TEST_F(Tools, ShellCommandRunsTheToolDirectlyOnTheAugmentedPath) {
    auto node_bin = root / "home/.local/share/Programs/nodejs/bin";
    // Prints each argument in its own brackets, so a split or joined argument shows. The fixture's
    // npm in tools would print a path instead; the bracketed output therefore also shows that the
    // portable folder is searched first.
    write_tool(node_bin, "npm", R"(for a in "$@"; do printf '[%s]' "$a"; done)");
    auto command = shell_command(context, "npm");
    EXPECT_EQ(command.program, "npm");
    EXPECT_EQ(command.creation_flags, kCreateNoWindow);
    ASSERT_NE(command.env_override("PATH"), nullptr);
    EXPECT_EQ(*command.env_override("PATH"), augmented_path(context));
    // A shell in between would act on &, |, ; and $(id) in this address; they must arrive as plain
    // text.
    command.args({"install", "-g", "velmarin", "--registry", "https://m.test/?a=1&b=|x;$(id)"});
    auto result = context.os.processes->capture(command).value();
    EXPECT_EQ(result.out, "[install][-g][velmarin][--registry][https://m.test/?a=1&b=|x;$(id)]");
}

// A tool that is not found still yields a command with the bare name. The failure appears only
// when that command is started, as "program not found".
TEST_F(Tools, ToolCommandUsesTheFoundPathElseTheBareName) {
    write_tool(tools, "velmarin", "echo run");
    auto found = tool_command(context, "velmarin");
    EXPECT_EQ(found.program, (tools / "velmarin").string());
    EXPECT_TRUE(found.arguments.empty());
    EXPECT_EQ(context.os.processes->capture(found).value().out, "run\n");

    auto missing = tool_command(context, "ghost");
    EXPECT_EQ(missing.program, "ghost");
    auto ran = context.os.processes->capture(missing);
    ASSERT_FALSE(ran.ok()) << "started";
    EXPECT_EQ(ran.error().text, "program not found");
}

TEST_F(Tools, VelmarinHomeDirIsUnderHomeAndNeedsOne) {
    auto dir = velmarin_home_dir(context);
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(dir.value(), root / "home/.velmarin");
    // The path is only worked out; asking for it must not create the folder.
    EXPECT_FALSE(std::filesystem::exists(dir.value()));

    struct NoHome final : KnownFolders {
        std::optional<std::filesystem::path> home() const override { return std::nullopt; }
        std::optional<std::filesystem::path> data_dir() const override { return std::nullopt; }
        std::optional<std::filesystem::path> config_dir() const override { return std::nullopt; }
        Result<std::filesystem::path> private_temp_dir() const override {
            return std::filesystem::path("/nonexistent");
        }
    };
    context.os.folders = std::make_shared<NoHome>();
    auto none = velmarin_home_dir(context);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "Cannot determine home directory");
}

TEST_F(Tools, XdgOpenGetsTheAddressAsOneArgumentAndIsReaped) {
    auto record = root / "xdg-open.args";
    // The arguments go to a .tmp file that is then renamed, so once the record exists its first
    // line is complete. The script's own pid ($$) is appended afterwards and may come a moment
    // later.
    write_tool(tools, "xdg-open",
               R"(for a in "$@"; do printf '%s\n' "$a"; done > ')" + record.string() + ".tmp'\nmv '" +
                   record.string() + ".tmp' '" + record.string() + "'\necho $$ >> '" + record.string() + "'");
    context.os.browser = std::make_shared<XdgOpenBrowser>(context.os.environment);
    const std::string url = "https://x.test/a?b=1&c=2|d;e$(f)\"g\"%h%^i<j>k l";
    EXPECT_EQ(testing::failure_of(open_in_browser(context, url)), std::nullopt);
    // The opener runs on its own after the call returns, so its record is polled for, 500 times 20
    // ms or about ten seconds at most.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string lines;
    for (int i = 0; i < 500; ++i) {
        lines = read_file(record);
        // With both lines written, "url\npid\n" splits into three parts, the last one empty. Just
        // after the rename there is only "url\n", which gives two, and the pid cannot be read yet.
        if (split(lines, '\n').size() >= 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto parts = split(lines, '\n');
    ASSERT_GE(parts.size(), 2u) << lines;
    EXPECT_EQ(parts[0], url);
    pid_t opener = std::stoi(parts[1]);
    bool reaped = false;
    // A child that has ended stays a zombie until its parent waits for it, so seeing the script
    // finish is not enough.
    for (int i = 0; i < 500 && !reaped; ++i) {
        reaped = testing::is_reaped(opener);
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(reaped);
}

TEST_F(Tools, BrowserThatCannotStartIsReported) {
    // This PATH holds only the tools folder, where no xdg-open was written, so the start itself
    // fails.
    context.os.browser = std::make_shared<XdgOpenBrowser>(
        std::make_shared<SnapshotEnvironment>(std::map<std::string, std::string>{{"PATH", tools.string()}}));
    EXPECT_EQ(testing::failure_of(open_in_browser(context, "https://x.test/")),
              "Failed to open browser: program not found");
}

}  // namespace
}  // namespace velmarinx
