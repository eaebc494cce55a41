#pragma once

#include <cstdio>
#include <memory>

#include "platform/environment.hpp"
#include "platform/process.hpp"

namespace velmarinx {

// Runs a child to its end, as platform/process.hpp's ProcessRunner::capture describes; a piped
// stdin is closed at once. Throws ProcessError when the child cannot be started.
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

// Each OS layer's own part of start_released: starts `command`, whose streams are already set to
// the null device, so that this program's end does not end it, with `error_output` (when not
// null) as its standard error. Throws ProcessError when it cannot be started.
std::unique_ptr<ReleasedChild> start_released_child(const ChildCommand& command, const Environment& base,
                                                    std::FILE* error_output);

// A released child over an OS layer's own child type (its try_wait, kill_tree and wait).
template <class Child>
class ReleasedChildOf final : public ReleasedChild {
  public:
    explicit ReleasedChildOf(Child child) : child_(std::move(child)) {}

    std::optional<ExitStatus> exit_status() override { return child_.try_wait(); }

    void end_tree() override {
        if (child_.try_wait()) return;
        child_.kill_tree();
        (void)child_.wait();
    }

  private:
    Child child_;
};

}  // namespace velmarinx
