/*
 * Runs a program to its end and collects its two outputs and exit code. The child is spawned with
 * an empty input, a pipe on each output and an environment merged from this process's and the
 * caller's. The parent then drains both pipes together until each reaches its end, and reaps the
 * child last.
 */
#include "testing/linux/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace velmarinx::testing {

ProgramRun run_program(const std::string& path, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env) {
    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec keeps these ends out of programs started by other threads; the dup2 copies at
    // 1 and 2 do stay open in the child.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Nothing else of this process's: the program's end is read as the end of its two pipes.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        // An inherited variable that the caller also sets is left out, so the name does not appear
        // twice: with PATH in `env`, the inherited "PATH=..." is skipped.
        if (env.count(entry.substr(0, entry.find('='))) == 0) env_strings.push_back(entry);
    }
    for (const auto& [key, value] : env)
        env_strings.push_back(key + "=" + value);

    // The pointers refer to strings in `path`, `args` and `env_strings`, which must stay unchanged
    // until the spawn. Both arrays end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or the reads below would never see the end of the
    // pipes.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(rc));
    }

    ProgramRun run;
    // Both pipes are watched at once: reading one to its end first could block a child that has
    // filled the other.
    std::array<pollfd, 2> fds{pollfd{out_pipe[0], POLLIN, 0}, pollfd{err_pipe[0], POLLIN, 0}};
    std::array<std::string*, 2> sinks{&run.out, &run.err};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll() ignores negative descriptors, so a finished pipe stays in its slot and
                // keeps the indexes in step with `sinks`.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<std::string> output_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // With "a\n\nb" this gives "a" and an empty line; "b" has no line feed and is dropped.
    for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
        lines.push_back(text.substr(start, at - start));
    return lines;
}

}  // namespace velmarinx::testing
