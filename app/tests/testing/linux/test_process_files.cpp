#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/eventually.hpp"
#include "testing/linux/command_line_watch.hpp"
#include "testing/linux/process_files.hpp"
#include "testing/linux/process_state.hpp"

extern char** environ;

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

pid_t start(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

void end_and_reap(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(ProcessFiles, ReadsARunningProcesssFiles) {
    const pid_t sleeper = start({"/bin/sleep", "30"});
    ASSERT_GT(sleeper, 0);
    // The spawn returns as the new program replaces the old, a moment before the kernel has laid
    // out its arguments: until then the command line reads empty.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (testing::command_line_of(sleeper).value_or("").empty() &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(testing::command_line_of(sleeper), "/bin/sleep 30");
    const auto stat = testing::stat_of(sleeper);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->parent, ::getpid());
    EXPECT_NE(stat->state, 'Z');
    end_and_reap(sleeper);
}

// Each way a process may be gone when its files are read: none of them throws.
TEST(ProcessFiles, AProcessThatIsGoneReadsAsGone) {
    const pid_t reaped = start({"/bin/sleep", "30"});
    ASSERT_GT(reaped, 0);
    end_and_reap(reaped);
    EXPECT_EQ(testing::read_process_file(reaped, "cmdline"), std::nullopt);
    EXPECT_EQ(testing::stat_of(reaped), std::nullopt);

    // Opened while it ran, read once it has gone: the read itself fails (ESRCH).
    const pid_t going = start({"/bin/sleep", "30"});
    ASSERT_GT(going, 0);
    const std::string file = "/proc/" + std::to_string(going) + "/cmdline";
    UniqueFd opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(opened.valid());
    end_and_reap(going);
    EXPECT_EQ(testing::read_opened_process_file(opened), std::nullopt);

    // A zombie has no command line left, and its state says so.
    const pid_t zombie = start({"/bin/true"});
    ASSERT_GT(zombie, 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(testing::command_line_of(zombie).value_or(""), "");
    EXPECT_TRUE(testing::process_ended(zombie));
    ::waitpid(zombie, nullptr, 0);
}

// A process whose first thread has exited shows 'Z' while another thread of it still runs, and
// its parent cannot reap it yet: it has not ended until the last thread has.
TEST(ProcessFiles, AZombieFirstThreadWithAnotherStillRunningHasNotEnded) {
    const pid_t process = ::fork();
    ASSERT_GE(process, 0);
    if (process == 0) {
        pthread_t other;
        ::pthread_create(
            &other, nullptr,
            [](void*) -> void* {
                for (;;)
                    ::pause();
            },
            nullptr);
        // The thread's own exit, not the process's, and no unwinding through the test's frames.
        ::syscall(SYS_exit, 0);
    }
    ASSERT_TRUE(testing::eventually([&] {
        const auto stat = testing::stat_of(process);
        return stat && stat->state == 'Z';
    }));
    EXPECT_EQ(testing::stat_of(process)->threads, 2);
    EXPECT_FALSE(testing::process_ended(process));
    int status = 0;
    EXPECT_EQ(::waitpid(process, &status, WNOHANG), 0);

    ::kill(process, SIGKILL);
    EXPECT_TRUE(testing::wait_until_ended(process));
    ::waitpid(process, nullptr, 0);
}

// The watcher reads every process's command line while processes start and end under it, as they
// do while an install runs: it keeps going, and still sees the one that stays.
TEST(CommandLineWatch, SurvivesProcessesEndingAsItReads) {
    const std::string word = "watched-word-" + std::to_string(::getpid());
    testing::CommandLineWatch watch({word});
    const pid_t staying = start({"/bin/sh", "-c", "sleep 30; :", word});
    ASSERT_GT(staying, 0);

    std::atomic<bool> churning = true;
    std::vector<std::thread> churners;
    for (int i = 0; i < 4; ++i) {
        churners.emplace_back([&] {
            while (churning) {
                const pid_t brief = start({"/bin/sh", "-c", "exit 0", word});
                if (brief > 0) ::waitpid(brief, nullptr, 0);
            }
        });
    }
    // Enough rounds over every process, each racing the brief ones, to have read some as they went.
    const long rounds_before = watch.rounds();
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (watch.rounds() < rounds_before + 50 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(10ms);
    churning = false;
    for (auto& churner : churners)
        churner.join();
    watch.stop();
    end_and_reap(staying);

    EXPECT_GE(watch.rounds(), rounds_before + 50);
    const auto seen = watch.seen();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "/bin/sh -c sleep 30; : " + word), seen.end());
}

}  // namespace
}  // namespace velmarinx
