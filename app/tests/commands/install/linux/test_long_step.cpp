/*
 * Runs small shell scripts as children of the install's long step and checks what comes out of it:
 * log events for the output lines, and an error built from the exit status and the error output.
 * Each script is written to the temporary folder as a tool and run through the real process
 * runner, so pipes, signals and process groups are the system's own. The recording sink keeps the
 * events, which the tests read once the child has ended or its limit has passed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/install/long_step.hpp"
#include "framework/outcome.hpp"
#include "platform/linux/child.hpp"
#include "platform/system_process_runner.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_sink.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

class LongStepTest : public ::testing::Test {
  protected:
    // Runs a shell script as the step's child; scale 1 keeps the ten-minute limit out of reach.
    Outcome run_script(const std::string& body, double scale = 1.0) {
        fs::path tool = testing::write_tool(temp_.path() / "tools", "step", body);
        ChildCommand command;
        command.program = tool.string();
        auto ran =
            run_child_with_timeout(processes_, command, window_, "velmarin-install", TimeLimits{scale});
        // Keeps just the error's text; the last test calls the step directly because it needs the
        // kind as well.
        return ran ? Outcome::success(nullptr) : Outcome::failure(ran.error().text);
    }

    std::vector<std::string> logs() const {
        std::vector<std::string> lines;
        for (const auto& [name, payload] : window_.events()) {
            // Checked here so that an event of another name fails any test that reads the logs.
            EXPECT_EQ(name, "velmarin-install-log");
            lines.push_back(payload.get<std::string>());
        }
        return lines;
    }

    testing::TempDir temp_;
    // The order of these members matters: the environment needs the folder's path, and the runner
    // needs the environment.
    std::shared_ptr<Environment> environment_ = testing::sandbox_environment(temp_.path());
    SystemProcessRunner processes_{environment_};
    testing::RecordingSink window_;
};

// A line ends at a line feed, with a carriage return just before it dropped, while one in the
// middle of a line stays. Blank lines count, and so does a last line without a line feed. Colour
// codes are removed and an invalid byte becomes the replacement character.
TEST_F(LongStepTest, EveryOutputLineBecomesALogEvent) {
    Outcome outcome = run_script(
        "printf 'one\\r\\ntwo\\n\\nthree\\rstill three\\nlast'\n"
        "printf '\\033[33mwarn\\033[0m\\n' >&2\n"
        "printf 'bad \\377 byte\\nafter\\n' >&2\n");
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    auto lines = logs();
    std::vector<std::string> out, err;
    // The two streams are read from separate pipes, so their lines may mix in any order. Sorting
    // them by content leaves the order within each stream to compare.
    for (const auto& line : lines)
        (line == "warn" || line.find("byte") != std::string::npos || line == "after" ? err : out)
            .push_back(line);
    EXPECT_EQ(out, (std::vector<std::string>{"one", "two", "", "three\rstill three", "last"}));
    EXPECT_EQ(err, (std::vector<std::string>{"warn", "bad \xef\xbf\xbd byte", "after"}));
}

struct ExitCase {
    std::string label;
    std::string script;
    std::string error;  // "" for success
};

class LongStepExit : public LongStepTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(LongStepExit, AnswersFromTheExitCodeAndTheKeptErrorOutput) {
    Outcome outcome = run_script(GetParam().script);
    if (GetParam().error.empty()) {
        EXPECT_TRUE(outcome.ok()) << outcome.error();
    } else {
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), GetParam().error);
    }
}

// The exit status alone decides between success and failure. The "Output:" part is left out when
// the error output is nothing but white space, and colour codes stay in it although the log events
// lose them.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongStepExit,
    ::testing::Values(
        ExitCase{"success_despite_error_output", "echo 'npm WARN deprecated' >&2\nexit 0\n", ""},
        ExitCase{"line_and_blank_line", "echo 'tar: Error is not recoverable' >&2\necho >&2\nexit 1\n",
                 "Process exited with status: exit code: 1. Output: tar: Error is not recoverable"},
        ExitCase{"only_white_space", "printf '  \\n\\t\\n' >&2\nexit 2\n",
                 "Process exited with status: exit code: 2"},
        ExitCase{"colour_reaches_the_error_unchanged", "printf '\\033[31mERR!\\033[0m\\n' >&2\nexit 1\n",
                 "Process exited with status: exit code: 1. Output: \x1b[31mERR!\x1b[0m"},
        ExitCase{"killed_by_signal", "kill -9 $$\n", "Process exited with status: signal: 9"}),
    testing::ParamLabel());

TEST_F(LongStepTest, QuotesTheEndOfTheFirstPartOfALongErrorOutput) {
    // 2000 lines of ten bytes: lines are kept until the kept text reaches 8192 bytes (820
    // lines), and the error quotes the end of those, not the end of the whole output.
    Outcome outcome =
        run_script("i=1000\nwhile [ $i -lt 3000 ]; do echo \"line $i\" >&2; i=$((i+1)); done\nexit 1\n");
    ASSERT_FALSE(outcome.ok());
    const std::string& error = outcome.error();
    EXPECT_TRUE(error.ends_with("line 1819")) << error.substr(error.size() - 40);
    std::string prefix = "Process exited with status: exit code: 1. Output: ";
    ASSERT_TRUE(error.starts_with(prefix));
    EXPECT_EQ(error.size() - prefix.size(), 1999u);  // 2000 bytes less the trimmed last line feed
    // The limit on the kept text does not touch the log: all the lines still reach the window.
    EXPECT_EQ(logs().size(), 2000u);
}

TEST_F(LongStepTest, PastTheLimitTheWholeProcessGroupEnds) {
    // The script leaves its sleeper's process id here, so the test can follow a process that is
    // not its own child.
    fs::path pid_file = temp_.path() / "grandchild.pid";
    // Ten minutes scaled to three seconds, time enough for the script to start its sleeper.
    Outcome outcome =
        run_script("sleep 300 &\necho $! > '" + pid_file.string() + "'\necho started\nwait\n", 3.0 / 600);
    ASSERT_FALSE(outcome.ok());
    // The text names ten minutes whatever the scale.
    EXPECT_EQ(outcome.error(), "Process timed out after 10 minutes");
    EXPECT_EQ(logs(), (std::vector<std::string>{"started"}));

    // stoi stops at the line feed that echo wrote after the number.
    pid_t grandchild = std::stoi(testing::read_file(pid_file));
    // The kill is sent before the runner answers; the process may take a moment to be reaped.
    EXPECT_TRUE(testing::wait_until_ended(grandchild));
}

// A program that never started gets its own kind and sends no event, so the caller can tell it
// from a failed run and choose what to report.
TEST_F(LongStepTest, AChildThatCannotStartIsLeftToTheCaller) {
    ChildCommand command;
    command.program = "no-such-program-anywhere";
    auto ran = run_child_with_timeout(processes_, command, window_, "node-install", TimeLimits{});
    ASSERT_FALSE(ran.ok());
    EXPECT_EQ(ran.error().kind, LongStepFailure::Kind::NotStarted);
    EXPECT_TRUE(window_.events().empty());
}

}  // namespace
}  // namespace velmarinx
