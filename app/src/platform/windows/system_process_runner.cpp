#include <io.h>

#include <system_error>

#include "platform/windows/child.hpp"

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

class WindowsReleasedChild final : public ReleasedChild {
  public:
    explicit WindowsReleasedChild(Child child) : child_(std::move(child)) {}

    std::optional<ExitStatus> exit_status() override { return child_.try_wait(); }
    void end_tree() override {
        if (child_.try_wait()) return;
        child_.kill_tree();
        (void)child_.wait();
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

ProcessResult<std::unique_ptr<ReleasedChild>> SystemProcessRunner::start_released(
    const ChildCommand& command, std::FILE* error_output) const {
    ChildCommand released = command;
    released.stdin_setting = StreamSetting::Null;
    released.stdout_setting = StreamSetting::Null;
    released.stderr_setting = StreamSetting::Null;
    HANDLE error_handle =
        error_output != nullptr ? reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(error_output))) : nullptr;
    if (error_handle == INVALID_HANDLE_VALUE) error_handle = nullptr;
    try {
        Child child = start_child(released, *environment_, error_handle);
        // Released before anything else can happen: were this program to end now, the tree runs on.
        child.release_tree();
        return std::unique_ptr<ReleasedChild>(std::make_unique<WindowsReleasedChild>(std::move(child)));
    } catch (const ProcessError& error) {
        return Failure<ProcessFailure>{{ProcessFailure::Kind::NotStarted, error.what()}};
    }
}

}  // namespace velmarinx
