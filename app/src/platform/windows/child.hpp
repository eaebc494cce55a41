#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "platform/environment.hpp"
#include "platform/process.hpp"
#include "platform/process_error.hpp"
#include "platform/windows/job.hpp"
#include "platform/windows/unique_handle.hpp"

namespace velmarinx {

// A started child in a job of its own. Dropping it lets the child and what it started run on
// (the job is released); only a run in progress when this process ends takes its tree along.
class Child {
  public:
    Child(Child&&) noexcept = default;
    Child& operator=(Child&&) noexcept = default;
    ~Child();

    DWORD pid() const { return pid_; }

    // The status once the child has ended, none while it runs.
    std::optional<ExitStatus> try_wait();
    // Blocks until the child ends.
    ExitStatus wait();
    bool has_ended() { return try_wait().has_value(); }
    void await_end() { (void)wait(); }
    // Ends the child and every process it started (the whole job). Follow with wait().
    void kill_tree();
    // Lets the tree outlive this process however it ends; kill_tree() still ends it.
    void release_tree();
    // The child's process handle, signalled when it ends.
    HANDLE process() const { return process_.get(); }

    // Our ends of the pipes the description asked for (empty for other settings). The output
    // pipes are opened for overlapped reads.
    windows::UniqueHandle& stdin_pipe() { return stdin_; }
    windows::UniqueHandle& stdout_pipe() { return stdout_; }
    windows::UniqueHandle& stderr_pipe() { return stderr_; }

  private:
    friend Child start_child(const ChildCommand&, const Environment&, HANDLE);
    Child(windows::UniqueHandle process, DWORD pid, std::unique_ptr<windows::Job> job)
        : process_(std::move(process)), pid_(pid), job_(std::move(job)) {}

    windows::UniqueHandle process_;
    DWORD pid_ = 0;
    std::unique_ptr<windows::Job> job_;
    std::optional<ExitStatus> status_;
    windows::UniqueHandle stdin_, stdout_, stderr_;
};

// Starts `command` with the environment `base.snapshot()` plus the description's overrides
// (names compared without regard to case, as Windows does), found on the child's own PATH with
// PATHEXT. No console window; the child inherits exactly its three standard handles. Throws
// ProcessError when it cannot be started, and before starting it when Windows would cut its
// command line or a variable the description sets (windows::check_start_lengths). Default
// streams: stdin the null device, stdout and stderr inherited. A given `error_output` (a file of
// ours) is the child's standard error, whatever the description says.
Child start_child(const ChildCommand& command, const Environment& base, HANDLE error_output = nullptr);

}  // namespace velmarinx
