/*
 * Runs real child processes through run_and_capture and run_streaming and checks what reaches the
 * child and what comes back. Most tests have ProcessTest write a small shell script into a
 * temporary folder, run it by name, and compare its output with the result. The scripts report on
 * themselves, printing their arguments, variables or process ids. With those ids the tests on time
 * limits can check that a process is gone, or end one that was left behind. Streaming tests
 * collect lines in a handler that is called while the child runs.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "platform/linux/child.hpp"
#include "platform/system_process_runner.hpp"
#include "support/text.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/param_label.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;
using testing::is_reaped;
using testing::TempDir;
using testing::wait_until_ended;
using testing::write_tool;

// Fake tools live in their own folder, which only the children's PATH names.
class ProcessTest : public ::testing::Test {
  protected:
    // Must stay the first member: tools and env are initialised from it, and members are
    // initialised in the order of their declaration.
    TempDir root;
    std::filesystem::path tools = root / "tools";
    std::shared_ptr<Environment> env =
        testing::sandbox_environment(root.path(), tools.string() + ":/usr/bin:/bin");

    // Gives the command only the bare name, so each run has to find the script through the PATH
    // the child gets.
    ChildCommand tool(const std::string& name, const std::string& body) {
        write_tool(tools, name, body);
        ChildCommand command;
        command.program = name;
        return command;
    }
};

struct ArgumentCase {
    std::string label;
    std::string argument;
};

// Combines the fixture with the parameter, so each case gets a temporary folder and environment of
// its own.
class ArgumentsArrive : public ProcessTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ArgumentsArrive, UnchangedAsOneArgumentEach) {
    // Prints each argument followed by a bar. An empty argument followed by "after" gives
    // "|after|", whereas a dropped one would give "after|".
    auto command = tool("argdump", R"(for a in "$@"; do printf '%s|' "$a"; done)");
    const std::string& argument = GetParam().argument;
    command.args({argument, "after"});
    auto result = run_and_capture(command, *env);
    ASSERT_TRUE(result.success()) << result.err_text();
    EXPECT_EQ(result.out, argument + "|after|");
}

// These are texts that a command line would split, expand or redirect if it were put together as
// one string. "Spaces" and "Empty" would be lost wherever arguments are joined and split again.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentsArrive,
    ::testing::Values(ArgumentCase{"Ampersand", "a&b"}, ArgumentCase{"Pipe", "a|b"},
                      ArgumentCase{"Semicolon", "a;rm -rf x"},
                      ArgumentCase{"Substitution", "$(touch pwned)`id`"},
                      ArgumentCase{"DoubleQuotes", "say \"hi\""}, ArgumentCase{"Percent", "%PATH%"},
                      ArgumentCase{"Caret", "a^b"}, ArgumentCase{"Redirections", "<in >out 2>&1"},
                      ArgumentCase{"Spaces", "  two  spaces  "}, ArgumentCase{"Empty", ""},
                      ArgumentCase{"Everything", "https://x.test/?a=1&b=2|c;d$(e)\"f\"%g%^h<i>j k"},
                      ArgumentCase{"NonAscii", "\xE4\xBD\xA0\xE5\xA5\xBD"}),
    testing::ParamLabel());

TEST_F(ProcessTest, ResolvesTheProgramOnTheChildsOwnPath) {
    auto command = tool("only-here", "echo found");
    SnapshotEnvironment without_tools(std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"}});
    // The inner handler checks the message and throws the error on, so that EXPECT_THROW can still
    // check its type.
    EXPECT_THROW(
        {
            try {
                run_and_capture(command, without_tools);
            } catch (const ProcessError& error) {
                EXPECT_STREQ(error.what(), "program not found");
                throw;
            }
        },
        ProcessError);

    // The override belongs to the command, not to the environment passed in, so the program must
    // be looked up on the PATH after overrides are applied.
    command.env("PATH", tools.string());
    EXPECT_EQ(run_and_capture(command, without_tools).out, "found\n");
}

TEST_F(ProcessTest, RefusesNulBytes) {
    auto command = tool("quiet", "true");
    // The explicit length matters: built from the literal alone, the string would end at the NUL
    // and hold just "a". A program's arguments are NUL-terminated strings, so this one could not
    // arrive whole.
    command.arg(std::string("a\0b", 3));
    try {
        run_and_capture(command, *env);
        FAIL() << "started";
    } catch (const ProcessError& error) {
        EXPECT_STREQ(error.what(), "nul byte found in provided data");
    }
}

TEST_F(ProcessTest, ChildSeesOverridesOnTopOfTheSnapshot) {
    auto command = tool("showenv", R"(printf '%s|%s|%s' "$HOME" "$EXTRA" "$PATH")");
    // Setting a name twice keeps the later value, hence "z".
    command.env("EXTRA", "x y").env("EXTRA", "z");
    // Changed after the command was built, yet the child must see it: the environment counts as it
    // is when the run starts.
    env->set_path(tools.string() + ":/bin");
    auto result = run_and_capture(command, *env);
    EXPECT_EQ(result.out, (root / "home").string() + "|z|" + tools.string() + ":/bin");
}

TEST_F(ProcessTest, ChildGetsNoneOfTheVariablesLeftOut) {
    // "${HOME-unset}" gives "unset" only for a variable that does not exist; one that is set but
    // empty would print nothing. Removal is thus told apart from blanking.
    auto command = tool("showenv", R"(printf '%s|%s|%s' "${HOME-unset}" "${EXTRA-unset}" "${OTHER-unset}")");
    // The last call for a name decides: EXTRA is set and then removed, OTHER is removed and then
    // set.
    command.env("EXTRA", "x").unset_env("HOME").unset_env("EXTRA").unset_env("OTHER").env("OTHER", "back");
    auto result = run_and_capture(command, *env);
    EXPECT_EQ(result.out, "unset|unset|back");
}

TEST_F(ProcessTest, LargeOutputsOnBothStreamsDoNotDeadlock) {
    // Standard error first: a reader that drained standard output alone would wait forever.
    auto command =
        tool("loud", "head -c 3000000 /dev/zero | tr '\\0' e >&2\nhead -c 5000000 /dev/zero | tr '\\0' o");
    auto result = run_and_capture(command, *env);
    ASSERT_TRUE(result.success());
    // Both amounts are far beyond what a pipe holds by default, so the child can finish only if
    // both streams are read while it runs.
    EXPECT_EQ(result.out.size(), 5000000u);
    EXPECT_EQ(result.err.size(), 3000000u);
    // Any "e" here would mean that standard error had got into standard output.
    EXPECT_EQ(result.out.find_first_not_of('o'), std::string::npos);
}

TEST_F(ProcessTest, InvalidUtf8IsReplaced) {
    // The octal bytes are FF, which UTF-8 never uses, E2 82, a three-byte sequence cut short, and
    // C0 AF, neither of which can stand there.
    auto command = tool("garbled", R"(printf 'a\377b\342\202'; printf '\300\257' >&2)");
    auto result = run_and_capture(command, *env);
    // The raw bytes are kept unchanged; only out_text and err_text replace them. The literal is
    // split because "b" is a hex digit and would otherwise be read as part of the \xFF escape.
    EXPECT_EQ(result.out,
              "a\xFF"
              "b\xE2\x82");
    EXPECT_EQ(result.out_text(),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    // C0 AF gives two replacement characters, one per byte, while the cut-off E2 82 above gives a
    // single one for both bytes.
    EXPECT_EQ(result.err_text(), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

struct StatusCase {
    std::string label;
    std::string body;
    std::string text;
    bool success;
};

class ExitStatusOfChild : public ProcessTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ExitStatusOfChild, IsReportedAsText) {
    auto result = run_and_capture(tool("ender", GetParam().body), *env);
    // A run may end without a status, so this has to stop the test before the status is
    // dereferenced.
    ASSERT_TRUE(result.status);
    EXPECT_EQ(result.status->text(), GetParam().text);
    EXPECT_EQ(result.success(), GetParam().success);
}

// In a script, $$ is the shell's own process id, so the last two children end by a signal rather
// than by an exit code.
INSTANTIATE_TEST_SUITE_P(Table, ExitStatusOfChild,
                         ::testing::Values(StatusCase{"Zero", "exit 0", "exit code: 0", true},
                                           StatusCase{"Three", "exit 3", "exit code: 3", false},
                                           StatusCase{"Max", "exit 255", "exit code: 255", false},
                                           StatusCase{"Terminated", "kill -TERM $$", "signal: 15", false},
                                           StatusCase{"Killed", "kill -KILL $$", "signal: 9", false}),
                         testing::ParamLabel());

struct CodeCase {
    std::string label;
    std::uint32_t code;
    std::string text;
};

class ExitCodeText : public ::testing::TestWithParam<CodeCase> {};

// Needs no child, so it can cover codes that a Linux exit status, limited to 0 to 255, cannot
// carry. 0x7FFFFFFF is still written as 2147483647; one more and the text turns to 0x80000000.
TEST_P(ExitCodeText, DecimalBelowTheHighBitHexFromIt) {
    EXPECT_EQ(exit_code_text(GetParam().code), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, ExitCodeText,
                         ::testing::Values(CodeCase{"Zero", 0, "exit code: 0"},
                                           CodeCase{"One", 1, "exit code: 1"},
                                           CodeCase{"LastDecimal", 0x7FFFFFFF, "exit code: 2147483647"},
                                           CodeCase{"FirstHex", 0x80000000, "exit code: 0x80000000"},
                                           CodeCase{"AccessViolation", 0xC0000005, "exit code: 0xc0000005"},
                                           CodeCase{"AllOnes", 0xFFFFFFFF, "exit code: 0xffffffff"}),
                         testing::ParamLabel());

TEST_F(ProcessTest, ChildGetsNullInputItsOwnGroupAndNoneOfOurDescriptors) {
    // A descriptor opened without close-on-exec, as a library might, must not reach the child.
    int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    // Puts the descriptor at a fixed number that the script can look for. A copy made by dup2 does
    // not have close-on-exec set, so it would survive into the child if nothing closed it.
    ASSERT_EQ(::dup2(leaked, 57), 57);
    auto command = tool("inspect",
                        "readlink /proc/self/fd/0\n"
                        "cut -d' ' -f5 /proc/$$/stat\n"
                        "echo $$\n"
                        "if [ -e /proc/$$/fd/57 ]; then echo leaked; else echo closed; fi");
    auto result = run_and_capture(command, *env);
    ::close(57);
    ::close(leaked);
    auto lines = split(result.out, '\n');
    // At least four, since the line feed after the last line may leave an empty piece behind it.
    ASSERT_GE(lines.size(), 4u) << result.out;
    EXPECT_EQ(lines[0], "/dev/null");
    // The fifth field of the stat file is the process group. Equal to the child's own id, it shows
    // that the child leads a group of its own, so signals to that group do not reach the tests.
    EXPECT_EQ(lines[1], lines[2]) << "process group differs from the child's pid";
    EXPECT_EQ(lines[3], "closed");
}

TEST_F(ProcessTest, TimeOutEndsTheWholeTreeAndLeavesNoZombie) {
    // Prints the sleeping grandchild's id and then its own, and waits, so both are alive when the
    // limit is reached.
    auto command = tool("hang", "sleep 600 &\necho $! $$\nwait");
    // Generous limit: the tree must have started its grandchild and said so before it ends.
    auto result = run_and_capture(command, *env, RunOptions{2000ms, OnTimeout::KillTree});
    EXPECT_TRUE(result.timed_out);
    ASSERT_TRUE(result.status);
    EXPECT_EQ(result.status->text(), "signal: 9");
    auto pids = split(trim_unicode(result.out), ' ');
    ASSERT_EQ(pids.size(), 2u) << result.out;
    pid_t grandchild = std::stoi(pids[0]);
    pid_t child = std::stoi(pids[1]);
    // The child must already be reaped when the call returns. The grandchild is not ours to reap,
    // so the next check waits for it to end.
    EXPECT_TRUE(is_reaped(child));
    EXPECT_TRUE(wait_until_ended(grandchild));
}

TEST_F(ProcessTest, ChildLeftRunningPastItsLimitIsReapedWhenItEnds) {
    auto command = tool("slow", "echo $$\nsleep 3");
    auto result = run_and_capture(command, *env, RunOptions{1000ms, OnTimeout::LeaveRunning});
    EXPECT_TRUE(result.timed_out);
    // No status, because the child is still asleep: it runs for about three seconds against a
    // limit of one. Its first line was captured all the same and gives the process id.
    EXPECT_FALSE(result.status);
    pid_t child = std::stoi(trim_unicode(result.out));
    // Polls for up to about ten seconds (500 times 20 ms). The test itself never waits on the
    // child, so the reaping has to happen behind the finished call.
    for (int i = 0; i < 500 && !is_reaped(child); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(is_reaped(child));
}

TEST_F(ProcessTest, LimitHoldsWhenADescendantKeepsThePipeBusyAfterTheChildEnded) {
    // The child ends at once; what it left behind writes without a pause, so the pipe never
    // counts as quiet. It tells its process id on standard error.
    auto command = tool("spewing", "( while :; do echo tick; done ) &\necho $! >&2");
    // Owns all it uses: should the call never come back, the test ends without it.
    std::packaged_task<std::pair<RunResult, std::string>()> run([command, env = env] {
        std::string err;
        // Gathers only standard error, which carries the writer's process id, and lets the endless
        // ticks go.
        auto on_line = [&err](OutputStream stream, const std::string& line) {
            if (stream == OutputStream::Err) err += line;
        };
        auto result = run_streaming(command, *env, on_line, RunOptions{1000ms, OnTimeout::KillTree});
        return std::pair(result, err);
    });
    auto finished = run.get_future();
    // A detached thread rather than std::async, whose future would block in its destructor until
    // the call ended and so hang the test on the very failure it looks for.
    std::thread(std::move(run)).detach();
    // Far beyond the limit: the call must come back, not run for as long as the writer writes.
    ASSERT_EQ(finished.wait_for(60s), std::future_status::ready);
    auto [result, err] = finished.get();
    // Timed out and successful at once: the child itself exited with 0, but the limit passed while
    // its output was still open.
    EXPECT_TRUE(result.timed_out);
    ASSERT_TRUE(result.status);
    EXPECT_TRUE(result.status->success());
    ::kill(std::stoi(trim_unicode(err)), SIGKILL);
}

TEST_F(ProcessTest, DescendantHoldingThePipeHangsNeitherItsCallNorAnUnrelatedOne) {
    // The shell exits at once, but the sleep it started inherits standard output and keeps the
    // pipe open for ten minutes. Waiting for the end of the output would take just as long.
    auto holder = tool("daemonish", "sleep 600 &\necho $!");
    auto quick = tool("quick", "echo done");
    // Runs at the same time as the quick commands below, which must not be held up by a pipe that
    // belongs to another call.
    auto held = std::async(std::launch::async, [&] { return run_and_capture(holder, *env); });
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(run_and_capture(quick, *env).out, "done\n");
    auto result = held.get();
    EXPECT_TRUE(result.success());
    pid_t sleeper = std::stoi(trim_unicode(result.out));
    ::kill(sleeper, SIGKILL);
}

TEST_F(ProcessTest, StreamingDeliversLinesOfBothOutputsAsTheyCome) {
    auto command = tool("chatty", "echo one\nprintf 'two\\r\\n' >&2\nprintf 'bad\\377\\nlast'");
    std::vector<std::pair<OutputStream, std::string>> lines;
    auto result = run_streaming(command, *env, [&](OutputStream stream, const std::string& line) {
        lines.emplace_back(stream, line);
    });
    EXPECT_TRUE(result.success());
    // Streamed output goes to the handler alone and is not collected in the result as well.
    EXPECT_TRUE(result.out.empty());
    using ::testing::Contains;
    using ::testing::Pair;
    // The two streams are separate pipes with no fixed order between them, so the first three
    // lines may stand anywhere. The unfinished "last" comes at the end, since only the end of the
    // output shows that no line feed will follow.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(lines, Contains(Pair(OutputStream::Out, "one")));
    EXPECT_THAT(lines, Contains(Pair(OutputStream::Err, "two")));
    EXPECT_THAT(lines, Contains(Pair(OutputStream::Out, "bad\xEF\xBF\xBD")));
    EXPECT_EQ(lines.back(), std::make_pair(OutputStream::Out, std::string("last")));
}

struct StreamedLineCase {
    std::string label;
    std::string body;  // what the child prints on standard output
    std::vector<std::string> lines;
};

class StreamedLines : public ProcessTest, public ::testing::WithParamInterface<StreamedLineCase> {};

// Lengths and first bytes only: a failure must not print megabytes of one letter.
std::string describe(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += std::to_string(line.size()) + ":" + line.substr(0, 8) + " ";
    return text;
}

TEST_P(StreamedLines, EndOnlyAtLineFeedsAndStayBounded) {
    std::vector<std::string> lines;
    auto result = run_streaming(tool("printer", GetParam().body), *env,
                                [&](OutputStream, const std::string& line) { lines.push_back(line); });
    EXPECT_TRUE(result.success());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both lists in full.
    EXPECT_TRUE(lines == GetParam().lines) << describe(lines) << "instead of " << describe(GetParam().lines);
}

// A long run of one letter, without a line feed.
std::string letters(std::size_t count, char letter) {
    // Turns NUL bytes into the letter. The line feed at the end separates shell commands and is
    // not part of the output, so a printf can follow.
    return "head -c " + std::to_string(count) + " /dev/zero | tr '\\0' " + letter + "\n";
}

// A carriage return is removed only directly before a line feed: "a\rb\n\r\n" gives "a\rb" and an
// empty line, and "abc\r" at the end of the output keeps it. It does not count towards the limit
// either, as a line of exactly kOutputLineLimit letters followed by \r\n arrives whole. After a
// cut, the next line feed ends the dropped part, so "next" is a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, StreamedLines,
    ::testing::Values(
        StreamedLineCase{"CrLfAndLfEndLines", R"(printf 'a\r\nb\n')", {"a", "b"}},
        StreamedLineCase{"LoneCarriageReturnStaysInItsLine", R"(printf 'a\rb\n\r\n')", {"a\rb", ""}},
        StreamedLineCase{
            "LastLineKeepsACarriageReturnNoLineFeedFollows", R"(printf 'a\nabc\r')", {"a", "abc\r"}},
        // Megabytes without a line feed: the first part is the line, the rest of it is dropped.
        StreamedLineCase{"OverlongLineIsCutAtTheLimit",
                         letters(3 * 1000 * 1000, 'x') + R"(printf '\r\nnext\n')",
                         {std::string(kOutputLineLimit, 'x'), "next"}},
        StreamedLineCase{"LineOfTheLimitIsWhole",
                         letters(kOutputLineLimit, 'y') + R"(printf '\r\nnext\n')",
                         {std::string(kOutputLineLimit, 'y'), "next"}},
        StreamedLineCase{"OverlongLastLineIsCutToo",
                         letters(kOutputLineLimit + 2, 'z'),
                         {std::string(kOutputLineLimit, 'z')}}),
    testing::ParamLabel());

TEST_F(ProcessTest, StreamingSeesALineBeforeTheChildEnds) {
    // The child waits for a file that the handler creates on seeing the first line.
    auto flag = root / "seen";
    auto command =
        tool("waiter", "echo ready\nwhile [ ! -e '" + flag.string() + "' ]; do sleep 0.05; done\necho after");
    std::vector<std::string> lines;
    auto result = run_streaming(command, *env, [&](OutputStream, const std::string& line) {
        lines.push_back(line);
        // Creating the file is what releases the child. If lines were handed over only after it
        // had ended, it would loop forever and the call would not return.
        if (line == "ready") testing::write_file(flag, "");
    });
    EXPECT_TRUE(result.success());
    EXPECT_EQ(lines, (std::vector<std::string>{"ready", "after"}));
}

}  // namespace
}  // namespace velmarinx
