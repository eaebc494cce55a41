/*
 * Answers whether a process has ended or been reaped, from its /proc entry and waitpid.
 */
#include "testing/linux/process_state.hpp"

#include "testing/linux/process_files.hpp"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace velmarinx::testing {

bool process_ended(pid_t pid) {
    const auto stat = stat_of(pid);
    return !stat || stat->exited();
}

bool wait_until_ended(pid_t pid) {
    for (int i = 0; i < 500 && !process_ended(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return process_ended(pid);
}

// If the child is still a zombie, this call reaps it and returns false, as waitpid then gives its
// id and not ECHILD.
bool is_reaped(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD &&
           !std::filesystem::exists("/proc/" + std::to_string(pid));
}

}  // namespace velmarinx::testing
