#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>

#include "platform/environment.hpp"
#include "platform/linux/unique_fd.hpp"
#include "platform/process.hpp"
#include "platform/process_error.hpp"

namespace velmarinx {

// A started child, leader of its own process group. Dropping it does not end it: a child that
// has not been waited for is reaped in the background, so it never lingers as a zombie.
class Child {
  public:
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t pid() const { return pid_; }

    // The status once the child has ended (reaping it), none while it runs.
    std::optional<ExitStatus> try_wait();
    // Blocks until the child ends and reaps it.
    ExitStatus wait();
    // Whether the child has ended, and waiting for its end, without reaping it: until it is
    // reaped, its process group id stays ours, so kill_tree() reaches no stranger.
    bool has_ended();
    void await_end();
    // SIGKILL to the child's whole process group: the child and every descendant that stayed
    // in it. Does not reap; follow with wait(). Does nothing once the child is reaped.
    void kill_tree();

    // Our ends of the pipes the description asked for (invalid for other settings).
    UniqueFd& stdin_pipe() { return stdin_; }
    UniqueFd& stdout_pipe() { return stdout_; }
    UniqueFd& stderr_pipe() { return stderr_; }

  private:
    friend Child start_child(const ChildCommand&, const Environment&, int);
    Child() = default;
    void abandon();

    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
    UniqueFd stdin_, stdout_, stderr_;
};

// Starts `command` with the environment `base.snapshot()` plus the description's overrides.
// Throws ProcessError when it cannot be started. Default streams: stdin /dev/null, stdout and
// stderr inherited; a valid `error_fd` becomes the child's stderr, whatever the description says.
// Every other descriptor of ours is closed in the child.
Child start_child(const ChildCommand& command, const Environment& base, int error_fd = -1);

}  // namespace velmarinx
