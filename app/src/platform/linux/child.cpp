#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/executable_search.hpp"
#include "platform/linux/child.hpp"

namespace velmarinx {
namespace {

// The child was reaped by someone else (SIGCHLD ignored by a library, say): its status is lost,
// and it must not count as a success.
constexpr ExitStatus kStatusUnknown{ExitStatus::Kind::Exited, -1};

ExitStatus status_from_wait(int raw) {
    if (WIFSIGNALED(raw)) return {ExitStatus::Kind::Signaled, WTERMSIG(raw)};
    return {ExitStatus::Kind::Exited, WEXITSTATUS(raw)};
}

bool contains_nul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

// Owns the spawn attributes and file actions for the length of one start.
struct SpawnSetup {
    posix_spawnattr_t attr{};
    posix_spawn_file_actions_t actions{};
    SpawnSetup() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

struct PipePair {
    UniqueFd read, write;
};

PipePair make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw ProcessError(std::strerror(errno));
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Connects child descriptor `target` as `setting` asks; returns our end of a pipe, if any.
// `child_end` keeps the child's end open until the spawn is done.
UniqueFd connect_stream(SpawnSetup& setup, int target, StreamSetting setting, UniqueFd& child_end) {
    switch (setting) {
        case StreamSetting::Null:
            posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null",
                                             target == 0 ? O_RDONLY : O_WRONLY, 0);
            return {};
        case StreamSetting::Pipe: {
            PipePair pipe = make_pipe();
            bool child_reads = target == 0;
            child_end = std::move(child_reads ? pipe.read : pipe.write);
            posix_spawn_file_actions_adddup2(&setup.actions, child_end.get(), target);
            return std::move(child_reads ? pipe.write : pipe.read);
        }
        case StreamSetting::Inherit:
        case StreamSetting::Default:
            return {};
    }
    return {};
}

}  // namespace

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      status_(std::move(other.status_)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        abandon();
        pid_ = std::exchange(other.pid_, -1);
        status_ = std::move(other.status_);
        stdin_ = std::move(other.stdin_);
        stdout_ = std::move(other.stdout_);
        stderr_ = std::move(other.stderr_);
    }
    return *this;
}

Child::~Child() {
    abandon();
}

void Child::abandon() {
    stdin_.reset();
    stdout_.reset();
    stderr_.reset();
    if (pid_ > 0 && !status_) {
        // Not ended, only let go of: a waiter of its own reaps it whenever it ends. Without a
        // thread to spare it stays a zombie, which is better than ending the program here.
        try {
            std::thread([pid = pid_] {
                int raw = 0;
                while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (const std::system_error&) {
        }
    }
    pid_ = -1;
}

std::optional<ExitStatus> Child::try_wait() {
    if (status_) return status_;
    int raw = 0;
    pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) status_ = status_from_wait(raw);
    if (done < 0 && errno == ECHILD) status_ = kStatusUnknown;
    return status_;
}

ExitStatus Child::wait() {
    if (status_) return *status_;
    int raw = 0;
    pid_t done = -1;
    do {
        done = ::waitpid(pid_, &raw, 0);
    } while (done < 0 && errno == EINTR);
    status_ = done == pid_ ? status_from_wait(raw) : kStatusUnknown;
    return *status_;
}

bool Child::has_ended() {
    if (status_) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
        return info.si_pid == pid_;
    // Reaped by someone else: the status is lost, as in try_wait().
    if (errno == ECHILD) status_ = kStatusUnknown;
    return status_.has_value();
}

void Child::await_end() {
    if (status_) return;
    siginfo_t info{};
    int rc = 0;
    do {
        rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0 && errno == ECHILD) status_ = kStatusUnknown;
}

void Child::kill_tree() {
    // Once reaped, the group id may already be someone else's.
    if (pid_ <= 0 || status_) return;
    // The child leads its own group, so the group id is its pid. While the leader is not reaped,
    // or any member of the group lives, the id cannot be reused, so this reaches only our tree.
    ::kill(-pid_, SIGKILL);
}

Child start_child(const ChildCommand& command, const Environment& base, int error_fd) {
    if (contains_nul(command.program)) throw ProcessError("nul byte found in provided data");
    for (const auto& argument : command.arguments)
        if (contains_nul(argument)) throw ProcessError("nul byte found in provided data");

    auto variables = base.snapshot();
    for (const auto& name : command.removed_environment)
        variables.erase(name);
    for (const auto& [name, value] : command.environment) {
        if (contains_nul(name) || contains_nul(value)) throw ProcessError("nul byte found in provided data");
        if (name.empty() || name.find('=') != std::string::npos)
            throw ProcessError("invalid environment variable name: " + name);
        variables.insert_or_assign(name, value);
    }

    // The program is looked up on the PATH the child will have, not on ours.
    auto path_it = variables.find("PATH");
    auto resolved = find_executable(command.program, path_it == variables.end() ? "" : path_it->second);
    if (!resolved) throw ProcessError("program not found");

    SpawnSetup setup;
    UniqueFd child_in, child_out, child_err;
    Child child;
    StreamSetting in =
        command.stdin_setting == StreamSetting::Default ? StreamSetting::Null : command.stdin_setting;
    child.stdin_ = connect_stream(setup, 0, in, child_in);
    child.stdout_ = connect_stream(setup, 1, command.stdout_setting, child_out);
    if (error_fd >= 0)
        posix_spawn_file_actions_adddup2(&setup.actions, error_fd, 2);
    else
        child.stderr_ = connect_stream(setup, 2, command.stderr_setting, child_err);
    // Whatever a library of ours opened without close-on-exec stays out of the child as well.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    // Own process group, so the whole tree can be ended at once; default signal dispositions and
    // an empty mask, whatever this program ignores or blocks.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawnattr_setsigdefault(&setup.attr, &all);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setflags(&setup.attr,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const auto& argument : command.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> entries;
    entries.reserve(variables.size());
    for (const auto& [name, value] : variables)
        entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, resolved->c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
    if (rc != 0) throw ProcessError(std::strerror(rc));
    child.pid_ = pid;
    return child;
}

}  // namespace velmarinx
