/*
 * Checks finding a tool and building the command that runs it, together with the location of the
 * velmarin home folder. Tools are looked up on the augmented path, so the tests place executables
 * either in a folder the PATH names or in the portable Node.js folder under the sandbox's home.
 * Commands are then run through the scripted processes, which shows what program and arguments a
 * child would receive. The npm prefix cache outlives a single context, so it is cleared around
 * each test.
 */
#include <gtest/gtest.h>

#include "commands/toolkit/augmented_path.hpp"
#include "commands/toolkit/npm_prefix.hpp"
#include "commands/toolkit/tools.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/scripted_processes.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using testing::ScriptedAnswer;
using testing::TempDir;
using testing::write_executable;

class Tools : public ::testing::Test {
  protected:
    void SetUp() override { reset_npm_prefix_cache(); }
    void TearDown() override { reset_npm_prefix_cache(); }
    TempDir root;
    std::filesystem::path tools = root / "tools";
    // Declared after root and tools because it is built from them, and before processes, which is
    // set up on this context. Members are initialised in the order of their declaration.
    CommandContext context = testing::sandbox_context(root.path(), tools.string() + ":/usr/bin:/bin");
    // Children, npm's prefix query among them, meet only what a test scripts, never the
    // machine's tools.
    std::shared_ptr<testing::ScriptedProcesses> processes = testing::script_processes(context);
};

TEST_F(Tools, FindToolSearchesTheAugmentedPath) {
    // Not on PATH, but in the portable Node.js folder this program installs.
    auto node_bin = root / "home/.local/share/Programs/nodejs/bin";
    write_executable(node_bin, "velmarin");
    auto found = find_tool(context, "velmarin");
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found.value(), node_bin / "velmarin");

    auto missing = find_tool(context, "no-such-tool");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "no-such-tool is not installed or not in PATH");
}

// Both entries lie in a folder the PATH names, so a search by name alone would return them. A file
// without execute permission and a directory must each count as not found.
TEST_F(Tools, FindToolSkipsWhatCannotRun) {
    testing::write_file(tools / "plain", "not executable");
    std::filesystem::create_directories(tools / "folder");
    EXPECT_FALSE(find_tool(context, "plain").ok());
    EXPECT_FALSE(find_tool(context, "folder").ok());
}

TEST_F(Tools, BareToolCommandRunsTheToolDirectlyOnTheAugmentedPath) {
    auto node_bin = root / "home/.local/share/Programs/nodejs/bin";
    std::filesystem::create_directories(node_bin);
    // Only the augmented PATH names this folder; npm prints each argument it got in brackets.
    processes->place("npm", node_bin).on("npm", [](const ChildCommand& npm) {
        std::string out;
        for (const auto& argument : npm.arguments)
            out += "[" + argument + "]";
        return ScriptedAnswer::prints(out);
    });
    // The program stays the bare name and the augmented path travels with the command as an
    // override, so the lookup happens when the child is started.
    auto command = bare_tool_command(context, "npm");
    EXPECT_EQ(command.program, "npm");
    // A null pointer means the command carries no override, so this has to hold before the next
    // line dereferences it.
    ASSERT_NE(testing::env_override(command, "PATH"), nullptr);
    EXPECT_EQ(*testing::env_override(command, "PATH"), augmented_path(context));
    // The address holds &, |, ; and $(id), which a shell would act on. Coming back inside one pair
    // of brackets, it was passed as a single, unaltered argument.
    command.args({"install", "-g", "velmarin", "--registry", "https://m.test/?a=1&b=|x;$(id)"});
    auto ran = context.os.processes->capture(command);
    ASSERT_TRUE(ran.ok()) << ran.error().text;
    EXPECT_EQ(ran.value().out, "[install][-g][velmarin][--registry][https://m.test/?a=1&b=|x;$(id)]");
}

TEST_F(Tools, ToolCommandUsesTheFoundPathElseTheBareName) {
    write_executable(tools, "velmarin");
    processes->on("velmarin", ScriptedAnswer::prints("run\n")).place("velmarin", tools);
    auto found = tool_command(context, "velmarin");
    EXPECT_EQ(found.program, (tools / "velmarin").string());
    EXPECT_TRUE(found.arguments.empty());
    EXPECT_EQ(context.os.processes->capture(found).value().out, "run\n");

    // Building the command for an unknown tool does not fail. The error appears when the command
    // is run, so callers must check the result of the capture.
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
    // The function works out the path without creating the folder.
    EXPECT_FALSE(std::filesystem::exists(dir.value()));

    // Folders of a user without a home, so the lookup has to return an error rather than a path
    // built on nothing.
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

}  // namespace
}  // namespace velmarinx
