#include <cstdio>
#include <system_error>

#include "platform/linux/child.hpp"

namespace velmarinx {
namespace {

// The runs throw ProcessError when the child cannot be started and std::system_error when
// waiting for it fails; the runner's callers see both as a failed result.
template <class Run>
ProcessResult<RunResult> guarded(Run run) {
    try {
        return run();
    } catch (const ProcessError& error) {
        return Failure<ProcessFailure>{{ProcessFailure::Kind::NotStarted, error.what()}};
    } catch (const std::system_error& error) {
        return Failure<ProcessFailure>{{ProcessFailure::Kind::WaitFailed, error.what()}};
    }
}

class LinuxReleasedChild final : public ReleasedChild {
  public:
    explicit LinuxReleasedChild(Child child) : child_(std::move(child)) {}

    std::optional<ExitStatus> exit_status() override { return child_.try_wait(); }

    void end_tree() override {
        if (child_.try_wait()) return;
        child_.kill_tree();
        child_.wait();
    }

  private:
    Child child_;
};

}  // namespace

SystemProcessRunner::SystemProcessRunner(std::shared_ptr<const Environment> environment)
    : environment_(std::move(environment)) {}

ProcessResult<RunResult> SystemProcessRunner::capture(const ChildCommand& command,
                                                      const RunOptions& options) const {
    return guarded([&] { return run_and_capture(command, *environment_, options); });
}

ProcessResult<RunResult> SystemProcessRunner::stream(const ChildCommand& command, const LineHandler& on_line,
                                                     const RunOptions& options) const {
    return guarded([&] { return run_streaming(command, *environment_, on_line, options); });
}

}  // namespace velmarinx

namespace velmarinx {

ProcessResult<std::unique_ptr<ReleasedChild>> SystemProcessRunner::start_released(
    const ChildCommand& command, std::FILE* error_output) const {
    ChildCommand released = command;
    released.stdin_setting = StreamSetting::Null;
    released.stdout_setting = StreamSetting::Null;
    released.stderr_setting = StreamSetting::Null;
    try {
        // Not put among the running child groups: the program's exit must not end it. Its own
        // process group keeps it out of reach of signals meant for ours.
        Child child = start_child(released, *environment_, error_output ? ::fileno(error_output) : -1);
        return std::unique_ptr<ReleasedChild>(std::make_unique<LinuxReleasedChild>(std::move(child)));
    } catch (const ProcessError& error) {
        return Failure<ProcessFailure>{{ProcessFailure::Kind::NotStarted, error.what()}};
    }
}

}  // namespace velmarinx
