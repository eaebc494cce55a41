#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <sstream>

#include "platform/system_process_runner.hpp"
#include "platform/windows/child.hpp"
#include "support/utf8_path.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

// The small Windows program built beside the tests (tests/fixtures/windows/fake_tool.cpp).
std::string fake_tool() {
    return utf8_from_path(path_from_utf8(VELMARINX_BIN_DIR) / "velmarinx-fake-tool.exe");
}

SnapshotEnvironment plain_environment() {
    return SnapshotEnvironment(read_process_environment());
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

struct QuotingCase {
    std::string label;
    std::vector<std::string> arguments;
};

class ArgumentsReachTheTool : public ::testing::TestWithParam<QuotingCase> {};

// Each argument arrives as one, unchanged, however CreateProcessW's command line had to quote it.
TEST_P(ArgumentsReachTheTool, UnchangedAsOneArgumentEach) {
    ChildCommand command;
    command.program = fake_tool();
    command.arguments = {"args"};
    command.args(GetParam().arguments);
    RunResult result = run_and_capture(command, plain_environment());
    ASSERT_TRUE(result.success()) << result.err;
    EXPECT_EQ(lines(result.out), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(Table, ArgumentsReachTheTool,
                         ::testing::Values(QuotingCase{"Plain", {"install", "-g", "velmarin"}},
                                           QuotingCase{"Spaces", {"C:\\Program Files\\nodejs", "two words"}},
                                           QuotingCase{"Quotes", {"say \"hi\"", "\"", "a\\\"b"}},
                                           QuotingCase{"TrailingBackslashes",
                                                       {"C:\\folder\\", "x\\\\", "with space\\"}},
                                           QuotingCase{"ShellCharacters", {"a&b", "|", "%PATH%", "^", "<x>"}},
                                           QuotingCase{"Empty", {"", "after empty"}},
                                           QuotingCase{"Chinese", {"用户", "C:\\用户\\文件夹 空格"}}),
                         testing::ParamLabel());

TEST(WindowsProcess, FindsTheProgramWithoutItsExtensionOnTheChildsPath) {
    ChildCommand command;
    command.program = "velmarinx-fake-tool";
    command.arguments = {"args", "found"};
    command.env("PATH", utf8_from_path(path_from_utf8(VELMARINX_BIN_DIR)));
    RunResult result = run_and_capture(command, plain_environment());
    ASSERT_TRUE(result.success()) << result.err;
    EXPECT_EQ(lines(result.out), std::vector<std::string>{"found"});
}

// The program search finds a bare name with the default extensions when PATHEXT is set but
// empty; the runner reads the child's PATHEXT by the same rule, so what was found also starts.
TEST(WindowsProcess, EmptyPathextOnTheChildsSideMeansTheDefaultList) {
    for (const char* pathext : {"", ";"}) {
        ChildCommand command;
        command.program = "velmarinx-fake-tool";
        command.arguments = {"args", "found"};
        command.env("PATH", utf8_from_path(path_from_utf8(VELMARINX_BIN_DIR)));
        command.env("PATHEXT", pathext);
        RunResult result = run_and_capture(command, plain_environment());
        ASSERT_TRUE(result.success()) << "PATHEXT=" << pathext << ": " << result.err;
        EXPECT_EQ(lines(result.out), std::vector<std::string>{"found"});
    }
}

TEST(WindowsProcess, MissingProgramAndNulBytesAreRefusedBeforeStarting) {
    ChildCommand missing;
    missing.program = "no-such-tool-anywhere";
    missing.env("PATH", "C:\\nowhere");
    EXPECT_THROW(run_and_capture(missing, plain_environment()), ProcessError);
    ChildCommand nul;
    nul.program = fake_tool();
    nul.arguments = {std::string("a\0b", 3)};
    EXPECT_THROW(run_and_capture(nul, plain_environment()), ProcessError);
}

bool process_ends_within(DWORD pid, DWORD milliseconds) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return true;  // already gone
    DWORD waited = WaitForSingleObject(process, milliseconds);
    CloseHandle(process);
    return waited == WAIT_OBJECT_0;
}

// The child starts a grandchild; both hold the output pipe. At the limit the whole job ends,
// the grandchild too, and the run returns without waiting for the pipe.
TEST(WindowsProcess, TimeOutEndsTheWholeTree) {
    ChildCommand command;
    command.program = fake_tool();
    command.arguments = {"tree"};
    RunOptions options;
    options.time_limit = std::chrono::milliseconds(1500);
    auto started = std::chrono::steady_clock::now();
    RunResult result = run_and_capture(command, plain_environment(), options);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_TRUE(result.timed_out);
    ASSERT_TRUE(result.status.has_value());
    EXPECT_FALSE(result.success());
    auto printed = lines(result.out);
    ASSERT_EQ(printed.size(), 2u) << result.out;
    ASSERT_EQ(printed[1].rfind("grandchild ", 0), 0u);
    DWORD grandchild = static_cast<DWORD>(std::stoul(printed[1].substr(11)));
    EXPECT_TRUE(process_ends_within(grandchild, 5000));
}

// Let go of past its limit: the run returns, and the tree runs on after the job's handle is gone.
TEST(WindowsProcess, ChildLeftRunningPastItsLimitRunsOn) {
    ChildCommand command;
    command.program = fake_tool();
    command.arguments = {"tree"};
    RunOptions options;
    options.time_limit = std::chrono::milliseconds(1500);
    options.on_timeout = OnTimeout::LeaveRunning;
    RunResult result = run_and_capture(command, plain_environment(), options);
    EXPECT_TRUE(result.timed_out);
    EXPECT_FALSE(result.status.has_value());
    auto printed = lines(result.out);
    ASSERT_EQ(printed.size(), 2u) << result.out;
    DWORD child = static_cast<DWORD>(std::stoul(printed[0].substr(6)));
    DWORD grandchild = static_cast<DWORD>(std::stoul(printed[1].substr(11)));
    EXPECT_FALSE(process_ends_within(grandchild, 500));
    for (DWORD pid : {child, grandchild}) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
        if (process != nullptr) {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }
}

}  // namespace
}  // namespace velmarinx
