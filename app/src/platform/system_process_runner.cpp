/*
 * Puts the throwing run functions behind the ProcessRunner interface, turning their exceptions
 * into failed results. Captured and streamed runs share one wrapper that tells a failed start from
 * a failed wait, while released children have a path of their own. The environment given at
 * construction is the base for every child.
 */
#include "platform/system_process_runner.hpp"

#include <system_error>

#include "platform/process_error.hpp"

namespace velmarinx {
namespace {

// The runs throw ProcessError when the child cannot be started and std::system_error when
// waiting for it fails; the runner's callers see both as a failed result.
template <class Run>
ProcessResult<RunResult> guarded(Run run) {
    try {
        // Exceptions of other types, such as std::bad_alloc, are not turned into results and reach
        // the caller.
        return run();
    } catch (const ProcessError& error) {
        return Failure<ProcessFailure>{{ProcessFailure::Kind::NotStarted, error.what()}};
    } catch (const std::system_error& error) {
        return Failure<ProcessFailure>{{ProcessFailure::Kind::WaitFailed, error.what()}};
    }
}

}  // namespace

// The runner shares ownership, so the environment lives at least as long as it does. The pointer
// is dereferenced unchecked at each start and must not be null.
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
    // The caller's description is const, so the stream settings are overridden in a copy.
    ChildCommand released = command;
    released.stdin_setting = StreamSetting::Null;
    released.stdout_setting = StreamSetting::Null;
    released.stderr_setting = StreamSetting::Null;
    // Nothing waits for the child here, so a failed start is the only failure to translate.
    try {
        return start_released_child(released, *environment_, error_output);
    } catch (const ProcessError& error) {
        return Failure<ProcessFailure>{{ProcessFailure::Kind::NotStarted, error.what()}};
    }
}

}  // namespace velmarinx
