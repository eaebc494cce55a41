/*
 * Starts xdg-open on an address without waiting for it to end: the caller gets the reason when the
 * start fails and nothing otherwise, while a detached thread reaps the child.
 */
#include "platform/url_launcher.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace velmarinx {

std::optional<std::string> launch_url_handler(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so a terminal's signals for us do not reach the browser it starts.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::string program = "xdg-open";
    // argv needs writable characters, so the address is copied into a local.
    std::string address = url;
    std::vector<char*> argv{program.data(), address.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns the error number itself; errno is not consulted.
    if (rc != 0) return std::string(std::strerror(rc));

    // Unreaped, the ended child would stay a zombie. The pid is captured by value because this
    // function may return first.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return std::nullopt;
}

}  // namespace velmarinx
