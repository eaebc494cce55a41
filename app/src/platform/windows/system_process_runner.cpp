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
