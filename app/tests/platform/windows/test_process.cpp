#include <gtest/gtest.h>
#include <windows.h>

#include <tlhelp32.h>

#include <chrono>
#include <set>
#include <sstream>

#include "platform/system_process_runner.hpp"
#include "platform/windows/child.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows_pure/start_lengths.hpp"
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

// The processes this one started that still run.
std::set<DWORD> own_children() {
    std::set<DWORD> children;
    windows::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry))
        if (entry.th32ParentProcessID == GetCurrentProcessId()) children.insert(entry.th32ProcessID);
    return children;
}

// Lengths in UTF-16 units, the unit Windows counts in. The tool's own command line before the
// argument: the quoted program, " args " or " sleep ".
std::size_t line_before_argument(const std::string& mode) {
    return windows::wide_from_utf8(fake_tool()).size() + 2 + 1 + mode.size() + 1;
}

struct LengthCase {
    std::string label;
    std::size_t line_units;   // the whole command line's, 0 for a short one
    std::size_t value_units;  // of the variable LONG_SETTING, 0 for none
    std::string refusal;      // empty when the child starts
};

class StartLengthsUnderWindows : public ::testing::TestWithParam<LengthCase> {};

// Up to Windows' limits the child gets its argument and setting whole; past them the start is
// refused before anything runs, where the system would hand the child a cut piece instead.
TEST_P(StartLengthsUnderWindows, WholeOrNotStarted) {
    const auto& c = GetParam();
    const bool starts = c.refusal.empty();
    // A refused start uses the tool's sleep: had it run, it would still be there to be seen.
    const std::string mode = !starts ? "sleep" : c.value_units != 0 ? "env-length" : "args";
    ChildCommand command;
    command.program = fake_tool();
    command.arguments = {mode};
    std::string argument = c.value_units != 0 ? "LONG_SETTING" : "short";
    if (c.line_units != 0) argument = std::string(c.line_units - line_before_argument(mode), 'a');
    command.arguments.push_back(argument);
    // A character of two UTF-16 units: the limit counts those, not bytes or code points.
    if (c.value_units != 0)
        command.env("LONG_SETTING", "\xF0\x9F\x98\x80" + std::string(c.value_units - 2, 'v'));

    const std::set<DWORD> before = own_children();
    if (!starts) {
        try {
            (void)run_and_capture(command, plain_environment());
            FAIL() << "started";
        } catch (const ProcessError& error) {
            EXPECT_EQ(error.what(), c.refusal);
        }
        EXPECT_EQ(own_children(), before);
        return;
    }
    RunResult result = run_and_capture(command, plain_environment());
    ASSERT_TRUE(result.success()) << result.err;
    const std::string whole = c.value_units != 0 ? std::to_string(c.value_units) : argument;
    EXPECT_EQ(lines(result.out), std::vector<std::string>{whole});
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartLengthsUnderWindows,
    ::testing::Values(
        LengthCase{"LongestLine", windows::kLongestCommandLine, 0, ""},
        LengthCase{"LineOneOver", windows::kLongestCommandLine + 1, 0,
                   "command line too long for Windows: 32767 characters, at most 32766"},
        LengthCase{"LineOfAFortyKilobyteArgument", 40000, 0,
                   "command line too long for Windows: 40000 characters, at most 32766"},
        LengthCase{"LongestValue", 0, windows::kLongestVariableValue, ""},
        LengthCase{"ValueOneOver", 0, windows::kLongestVariableValue + 1,
                   "environment variable LONG_SETTING too long for Windows: 32768 characters, at most 32767"},
        LengthCase{
            "ValueOfFortyThousand", 0, 40000,
            "environment variable LONG_SETTING too long for Windows: 40000 characters, at most 32767"}),
    testing::ParamLabel());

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
