#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "platform/linux/child.hpp"
#include "platform/process_exit.hpp"
#include "platform/system_process_runner.hpp"
#include "support/text.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;
using testing::write_tool;

pid_t read_pid(const std::filesystem::path& file) {
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
        std::this_thread::sleep_for(20ms);
    return std::stoi(trim_unicode(testing::read_file(file)));
}

// Closing the window ends the program while a command may still wait for a child (an extraction,
// a probe). That child's whole group goes with the program; a child let go of on purpose (the
// browser's, one left running past its limit) stays. The program's exit is played by a forked
// copy of this test.
TEST(ProgramExit, EndsTheGroupsOfRunsInProgressButNotReleasedChildren) {
    testing::TempDir root;
    auto tools = root / "tools";
    auto env = testing::sandbox_environment(root.path(), tools.string() + ":/usr/bin:/bin");
    auto worker_pid = root / "worker.pid";
    auto helper_pid = root / "helper.pid";
    auto released_pid = root / "released.pid";
    auto left_pid = root / "left.pid";
    write_tool(tools, "worker",
               "sleep 600 &\necho $! > '" + helper_pid.string() + "'\necho $$ > '" + worker_pid.string() +
                   "'\necho started\nwait");
    write_tool(tools, "released", "echo $$ > '" + released_pid.string() + "'\nexec sleep 600");
    write_tool(tools, "left", "echo $$ > '" + left_pid.string() + "'\nexec sleep 600");
    ChildCommand worker, released, left;
    worker.program = "worker";
    released.program = "released";
    left.program = "left";

    pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        // Only async-safe work would be strictly allowed here, but this copy has the one thread
        // that forked it; it ends through the program's own exit whatever happens.
        try {
            start_child(released, *env);
            run_and_capture(left, *env, RunOptions{200ms, OnTimeout::LeaveRunning});
            std::promise<void> started;
            std::thread([&] {
                run_streaming(worker, *env, [&](OutputStream, const std::string& line) {
                    if (line == "started") started.set_value();
                });
            }).detach();
            started.get_future().wait_for(30s);
        } catch (...) {
        }
        exit_process_now(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);

    pid_t worker_child = read_pid(worker_pid);
    pid_t helper = read_pid(helper_pid);
    pid_t kept = read_pid(released_pid);
    pid_t left_running = read_pid(left_pid);
    EXPECT_TRUE(testing::wait_until_ended(worker_child));
    EXPECT_TRUE(testing::wait_until_ended(helper));
    EXPECT_FALSE(testing::process_ended(kept));
    EXPECT_FALSE(testing::process_ended(left_running));
    for (pid_t pid : {worker_child, helper, kept, left_running})
        ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace velmarinx
