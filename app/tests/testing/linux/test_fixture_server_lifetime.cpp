#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "platform/linux/unique_fd.hpp"
#include "testing/fixture_server.hpp"
#include "testing/linux/process_files.hpp"
#include "testing/linux/process_state.hpp"

extern char** environ;

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

// Set in the copy of this program the test starts as its helper.
constexpr const char* kHelperVariable = "VELMARINX_TEST_FIXTURE_HELPER";

// The helper: brings up a fixture server, says so on its output, and waits to be killed.
[[noreturn]] void serve_until_killed() {
    testing::FixtureServer server;
    // The server is this process's one child, started from this thread.
    const std::string self = std::to_string(::getpid());
    const auto children = testing::read_process_file(::getpid(), "task/" + self + "/children");
    std::cout << "server " << children.value_or("") << std::endl;
    for (;;)
        ::pause();
}

// Reads `fd` until its end or `limit`; true when the end came, i.e. nobody holds the other side.
bool reaches_end(int fd, std::chrono::milliseconds limit, std::string& text) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
}

// A test process that dies without running a single destructor (SIGKILL, as a crash or a time
// limit ends it) takes its fixture server with it, and leaves nothing holding the output that its
// runner reads: so the runner learns of the death at once instead of at its time limit.
TEST(FixtureServerLifetime, EndsWithATestProcessKilledUnderIt) {
    if (std::getenv(kHelperVariable) != nullptr) serve_until_killed();

    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string self = "/proc/self/exe";
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<char*> argv{self.data(), filter.data(), nullptr};
    std::vector<std::string> environment{std::string(kHelperVariable) + "=1"};
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    UniqueFd reading(out[0]);
    UniqueFd writing(out[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writing.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, writing.get(), 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t helper = -1;
    const int rc = posix_spawn(&helper, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    writing.reset();
    ASSERT_EQ(rc, 0);

    std::string text;
    pid_t server = -1;
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (server < 0 && std::chrono::steady_clock::now() < give_up) {
        pollfd p{reading.get(), POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(reading.get(), buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        const auto at = text.find("server ");
        const auto end = text.find('\n', at);
        if (at != std::string::npos && end != std::string::npos)
            server = std::stoi(text.substr(at + 7, end - at - 7));
    }
    ::kill(helper, SIGKILL);
    ::waitpid(helper, nullptr, 0);
    ASSERT_GT(server, 0) << text;

    EXPECT_TRUE(testing::wait_until_ended(server)) << "the fixture server outlived its test process";
    EXPECT_TRUE(reaches_end(reading.get(), 10s, text)) << "something still holds the test's output";
    if (!testing::process_ended(server)) ::kill(server, SIGKILL);
}

}  // namespace
}  // namespace velmarinx
