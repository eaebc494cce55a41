/*
 * Runs one child process of an install to its end and turns each way it can end into success or a
 * LongStepFailure. Output flows line by line through the mask into the log, and error lines also
 * go into a buffer that the error text quotes after a bad exit.
 */
#include "commands/install/long_step.hpp"

#include <string>

#include "commands/install/install_events.hpp"
#include "commands/install/step_failure.hpp"

namespace velmarinx {
namespace {

Failure<LongStepFailure> step_failed(std::string text) {
    return {{LongStepFailure::Kind::Failed, std::move(text)}};
}

}  // namespace

Result<void, LongStepFailure> run_child_with_timeout(const ProcessRunner& processes,
                                                     const ChildCommand& command, EventSink& window,
                                                     std::string_view stage, const TimeLimits& limits,
                                                     const LineMask& mask) {
    ChildCommand piped = command;
    piped.stdout_setting = StreamSetting::Pipe;
    piped.stderr_setting = StreamSetting::Pipe;

    KeptErrorOutput kept;
    auto on_line = [&](OutputStream stream, const std::string& line) {
        // Masking comes first because both the log and the kept error output take this copy; the
        // raw line goes no further.
        const std::string shown = mask ? mask(line) : line;
        emit_log(window, stage, shown);
        if (stream == OutputStream::Err) kept.add_line(shown);
    };
    RunOptions options;
    options.time_limit = limits.scaled(kLongStepLimit);
    options.on_timeout = OnTimeout::KillTree;

    auto ran = processes.stream(piped, on_line, options);
    if (!ran) {
        if (ran.error().kind == ProcessFailure::Kind::NotStarted)
            return Failure<LongStepFailure>{{LongStepFailure::Kind::NotStarted, ran.error().text}};
        return step_failed("Failed to wait for process: " + ran.error().text);
    }
    const RunResult& result = ran.value();
    // Looked at before the status, so that a child ended at the limit is reported as a timeout and
    // not by whatever status its killing left.
    if (result.timed_out) return step_failed(std::string(kStepTimedOutError));
    if (!result.status) return step_failed("Failed to wait for process: the child's end was not seen");
    if (result.status->success()) return {};
    return step_failed(step_exit_error(result.status->text(), kept.text()));
}

}  // namespace velmarinx
