/*
 * Runs one child to its end while its output streams to the window, then turns the way it ended
 * into an outcome. Lines of both streams are logged as they arrive, and error lines are also kept
 * for the message of a failed exit.
 */
#include "commands/long_step.hpp"

#include <string>
#include <system_error>

#include "commands/install_events.hpp"
#include "commands/step_failure.hpp"

namespace velmarinx {

Outcome run_child_with_timeout(const ChildCommand& command, const Environment& environment, EventSink& window,
                               std::string_view stage, const TimeLimits& limits) {
    ChildCommand piped = command;
    piped.creation_flags |= kCreateNoWindow;
    piped.stdout_setting = StreamSetting::Pipe;
    piped.stderr_setting = StreamSetting::Pipe;

    KeptErrorOutput kept;
    auto on_line = [&](OutputStream stream, const std::string& line) {
        emit_log(window, stage, line);
        if (stream == OutputStream::Err) kept.add_line(line);
    };
    RunOptions options;
    options.time_limit = limits.scaled(kLongStepLimit);
    options.on_timeout = OnTimeout::KillTree;

    RunResult result;
    try {
        // A ProcessError is passed on before the broader handler, so the caller can tell a child
        // that never started from a failed wait.
        result = run_streaming(piped, environment, on_line, options);
    } catch (const ProcessError&) {
        throw;
    } catch (const std::system_error& error) {
        return Outcome::error("Failed to wait for process: " + std::string(error.what()));
    }
    // The timeout is tested first, so a child ended at the limit is not reported by its exit
    // status.
    if (result.timed_out) return Outcome::error(std::string(kStepTimedOutError));
    if (!result.status) return Outcome::error("Failed to wait for process: the child's end was not seen");
    if (result.status->success()) return Outcome::null();
    return Outcome::error(step_exit_error(result.status->text(), kept.text()));
}

}  // namespace velmarinx
