#include "testing/linux/process_state.hpp"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace velmarinx::testing {

bool process_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string line;
    std::getline(stat, line);
    auto close_paren = line.rfind(')');
    return close_paren == std::string::npos || close_paren + 2 >= line.size() || line[close_paren + 2] == 'Z';
}

bool wait_until_ended(pid_t pid) {
    for (int i = 0; i < 500 && !process_ended(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return process_ended(pid);
}

bool is_reaped(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD &&
           !std::filesystem::exists("/proc/" + std::to_string(pid));
}

}  // namespace velmarinx::testing
