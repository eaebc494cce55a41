#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <map>

#include "testing/scripted_processes.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedAnswer;
using testing::ScriptedProcesses;

// What the command tests do not already show of the fake: the cases where a real start would
// not find the tool or would not end, and a start that fails with its own cause.
class ScriptedProcessesTest : public ::testing::Test {
  protected:
    std::shared_ptr<Environment> environment = std::make_shared<SnapshotEnvironment>(
        std::map<std::string, std::string>{{"PATH", "/opt/tools:/bin"}});
    ScriptedProcesses processes{environment};

    ChildCommand child(std::string program) {
        ChildCommand command;
        command.program = std::move(program);
        return command;
    }
};

TEST_F(ScriptedProcessesTest, PlacedToolIsFoundOnlyWhereARealStartWouldFindIt) {
    processes.on("npm", ScriptedAnswer::prints("ok")).place("npm", "/opt/tools");
    EXPECT_TRUE(processes.capture(child("/opt/tools/npm")).ok());
    // By its path: in the folder the path names, not in one the PATH names.
    EXPECT_FALSE(processes.capture(child("/bin/npm")).ok());
    // The child's own PATH replaces the environment's.
    EXPECT_FALSE(processes.capture(child("npm").env("PATH", "/bin")).ok());
}

TEST_F(ScriptedProcessesTest, ToolThatCannotStartGivesItsCause) {
    processes.on("git", ScriptedAnswer::cannot_start("Permission denied"));
    auto ran = processes.capture(child("git"));
    ASSERT_FALSE(ran.ok());
    EXPECT_EQ(ran.error().kind, ProcessFailure::Kind::NotStarted);
    EXPECT_EQ(ran.error().text, "Permission denied");
    ASSERT_EQ(processes.calls().size(), 1u);
    EXPECT_FALSE(processes.calls()[0].started);
}

TEST_F(ScriptedProcessesTest, HangingToolLeftRunningHasNoStatus) {
    processes.on("node", ScriptedAnswer::hangs());
    auto ran = processes.capture(child("node"), RunOptions{1s, OnTimeout::LeaveRunning});
    ASSERT_TRUE(ran.ok());
    EXPECT_TRUE(ran.value().timed_out);
    EXPECT_FALSE(ran.value().status);
}

TEST_F(ScriptedProcessesTest, HangingToolWithoutATimeLimitFailsTheTest) {
    processes.on("node", ScriptedAnswer::hangs());
    EXPECT_NONFATAL_FAILURE(processes.capture(child("node")), "sets no time limit");
}

}  // namespace
}  // namespace velmarinx
