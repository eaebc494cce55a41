#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/environment.hpp"
#include "platform/linux/unique_fd.hpp"
#include "platform/process.hpp"

namespace velmarinx {

// A child could not be started; what() is the cause alone ("program not found", "nul byte found
// in provided data", or the system's error text), for callers to put after their own words.
class ProcessError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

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

// Runs a child to its end, reading both outputs at once (no deadlock on large outputs). Streams
// left at Default: stdin /dev/null, stdout and stderr piped; a piped stdin is closed at once. Once the child
// has ended, what is left in the pipes is read; a descendant that keeps a pipe open but stays silent is not
// waited for. Throws ProcessError when the child cannot be started.
RunResult run_and_capture(const ChildCommand& command, const Environment& base,
                          const RunOptions& options = {});

// Like run_and_capture, but hands each output line to `on_line` as soon as it is complete
// (called on the caller's thread, in arrival order) instead of keeping it; `out` and `err` of
// the result stay empty.
RunResult run_streaming(const ChildCommand& command, const Environment& base, const LineHandler& on_line,
                        const RunOptions& options = {});

// The real runner: children of this process, started with `environment`'s variables.
class SystemProcessRunner final : public ProcessRunner {
  public:
    explicit SystemProcessRunner(std::shared_ptr<const Environment> environment);

    ProcessResult<RunResult> capture(const ChildCommand& command,
                                     const RunOptions& options = {}) const override;
    ProcessResult<RunResult> stream(const ChildCommand& command, const LineHandler& on_line,
                                    const RunOptions& options = {}) const override;
    ProcessResult<std::unique_ptr<ReleasedChild>> start_released(const ChildCommand& command,
                                                                 std::FILE* error_output) const override;

  private:
    std::shared_ptr<const Environment> environment_;
};

}  // namespace velmarinx
