/*
 * Runs npm and package commands whose batch shims stand in for Node.js scripts, and checks that
 * node.exe gets the script and the arguments directly. The fixture lays out a fresh folder before
 * each test, then its run helper starts a command with that folder as the child's PATH and the
 * test's extension list as PATHEXT. Since the fake node.exe prints what it receives and the shims
 * would print "cmd ran", the output tells which of them ran.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>

#include "platform/system_process_runner.hpp"
#include "platform/windows/child.hpp"
#include "support/utf8_path.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// A final line break adds no empty last element, so the result compares directly with the argument
// list. A carriage return would stay in its line and make the comparison fail.
std::vector<std::string> shim_output_lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Windows' own extension list, upper case as the finder then spells what it finds, and the lower
// case one Wine starts its programs with.
const std::string kWindowsPathext = ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC";
const std::string kWinePathext = ".com;.exe;.bat;.cmd;.vbs;.js;.msc";

// A Node.js folder as the portable install leaves it, with node.exe the fake tool (which, named
// so, prints its script and arguments) and batch shims that would print "cmd ran" if run. Each
// case runs under each extension list.
class NodeShims : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        fs::create_directories(folder());
        fs::copy_file(path_from_utf8(VELMARINX_BIN_DIR) / "velmarinx-fake-tool.exe", folder() / "node.exe");
        testing::write_file(folder() / "npm.cmd", "@echo cmd ran\r\n");
        testing::write_file(folder() / "node_modules" / "npm" / "bin" / "npm-cli.js", "");
        // The second line names the script relative to the shim's folder. The npm.cmd above has no
        // such line, so its script has to be found by its place under node_modules, and plain.cmd
        // below leads to no script at all.
        testing::write_file(
            folder() / "velmarin.cmd",
            "@echo cmd ran\r\n\"%_prog%\"  \"%dp0%\\node_modules\\velmarin\\bin\\cli.mjs\" %*\r\n");
        testing::write_file(folder() / "node_modules" / "velmarin" / "bin" / "cli.mjs", "");
        testing::write_file(folder() / "plain.cmd", "@echo cmd ran\r\n");
    }
    fs::path folder() const { return dir_.path() / "nodejs"; }

    RunResult run(const std::string& name, const std::vector<std::string>& arguments) {
        ChildCommand command;
        command.program = name;
        command.args(arguments);
        // PATH is this folder alone, so an npm installed on the machine is not found in its place.
        command.env("PATH", utf8_from_path(folder()));
        command.env("PATHEXT", GetParam());
        return run_and_capture(command, SnapshotEnvironment(read_process_environment()));
    }

    testing::TempDir dir_;
};

TEST_P(NodeShims, NpmAndPackageCommandsRunAsNodeWithTheirScriptAndArgumentsUnchanged) {
    // Apart from the first, these values hold characters that cmd.exe treats specially, so a pass
    // through a batch file could split, expand or drop them.
    const std::vector<std::string> user_values{"install", "a&b", "%PATH%", "\"quoted\"", "x | y", "^"};
    for (const auto& [name, script] :
         {std::pair<std::string, fs::path>{"npm", fs::path("node_modules") / "npm" / "bin" / "npm-cli.js"},
          {"velmarin", fs::path("node_modules") / "velmarin" / "bin" / "cli.mjs"}}) {
        RunResult result = run(name, user_values);
        ASSERT_TRUE(result.success()) << name << ": " << result.err;
        std::vector<std::string> expected{utf8_from_path(folder() / script)};
        expected.insert(expected.end(), user_values.begin(), user_values.end());
        EXPECT_EQ(shim_output_lines(result.out), expected) << name;
    }
}

TEST_P(NodeShims, NpmAnswersItsVersionThroughNode) {
    RunResult result = run("npm", {"--version"});
    ASSERT_TRUE(result.success()) << result.err;
    EXPECT_EQ(result.out, "10.9.4\n");
}

// Windows opens "velmarin.cmd." and "velmarin.cmd " as velmarin.cmd.
TEST_P(NodeShims, ShimNamedWithTrailingDotsOrSpacesStillRunsAsNode) {
    // Run by cmd.exe, the & would start a second command; here the text must arrive as one
    // argument.
    for (const std::string name : {"velmarin.cmd.", "velmarin.CMD . "}) {
        RunResult result = run(name, {"a&echo INJECTED"});
        ASSERT_TRUE(result.success()) << name << ": " << result.err;
        EXPECT_EQ(shim_output_lines(result.out),
                  (std::vector<std::string>{
                      utf8_from_path(folder() / "node_modules" / "velmarin" / "bin" / "cli.mjs"),
                      "a&echo INJECTED"}))
            << name;
    }
}

TEST_P(NodeShims, AnyOtherBatchFileIsNeverHandedArguments) {
    for (const std::string name : {"plain", "plain.CMD", "plain.cmd. "})
        EXPECT_THROW((void)run(name, {"a&b"}), ProcessError) << name;
}

// Test names may not contain the dots and semicolons of the lists. Any list but the first is
// labelled Wine, so a third one would repeat a name, which googletest rejects.
std::string pathext_label(const ::testing::TestParamInfo<std::string>& param) {
    return param.param == kWindowsPathext ? "Windows" : "Wine";
}

INSTANTIATE_TEST_SUITE_P(Pathext, NodeShims, ::testing::Values(kWindowsPathext, kWinePathext), pathext_label);

}  // namespace
}  // namespace velmarinx
