#include "platform/run_pumped.hpp"

#include <algorithm>
#include <optional>

#include "platform/pumped_child.hpp"

namespace velmarinx {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How often an ended child is noticed while its pipes are quiet.
constexpr std::chrono::milliseconds kTick{20};
// After the child has ended, a pipe that some descendant still holds open is given up on once
// it has been silent this long: the child's own output is already in the pipe by then.
constexpr std::chrono::milliseconds kQuietAfterExit{250};

StreamSetting piped_unless_set(StreamSetting setting) {
    return setting == StreamSetting::Default ? StreamSetting::Pipe : setting;
}

struct Pumped {
    RunResult result;
    bool left_running = false;  // past its limit with OnTimeout::LeaveRunning
};

// Reads the child's outputs until it has ended and its pipes are done with, ending its tree at
// the limit. The child is not reaped here: until it is, its tree can still be ended (here, or by
// the program's exit) without reaching a stranger.
Pumped pump_until_done(PumpedChild& child, const RunOptions& options, const ChunkSink& sink) {
    std::optional<SteadyClock::time_point> deadline;
    if (options.time_limit) deadline = SteadyClock::now() + *options.time_limit;

    Pumped pumped;
    RunResult& result = pumped.result;
    SteadyClock::time_point last_activity = SteadyClock::now();
    std::optional<SteadyClock::time_point> ended_at;

    while (true) {
        if (!ended_at && child.has_ended()) {
            ended_at = SteadyClock::now();
            if (options.end_group_on_exit) child.end_tree();
        }
        const bool ended = ended_at.has_value();
        if (ended && (!child.pipes_open() ||
                      SteadyClock::now() - std::max(last_activity, *ended_at) >= kQuietAfterExit))
            break;
        // A pipe that something the child left behind keeps busy is given up on once the limit
        // has passed: the limit bounds the whole run, and our ends close on return.
        if (ended && deadline && SteadyClock::now() - *deadline >= kQuietAfterExit) {
            result.timed_out = true;
            break;
        }

        if (!ended && deadline && SteadyClock::now() >= *deadline) {
            result.timed_out = true;
            if (options.on_timeout == OnTimeout::LeaveRunning) {
                pumped.left_running = true;
                return pumped;
            }
            child.end_tree();
            child.await_end();
            ended_at = SteadyClock::now();
            continue;  // read what the ended tree left in the pipes
        }

        const PipeWait waited = child.wait_for_output(kTick, !ended, sink);
        if (waited == PipeWait::Failed) break;
        if (waited == PipeWait::Delivered) last_activity = SteadyClock::now();
    }
    return pumped;
}

}  // namespace

RunResult run_pumped(const ChildCommand& description, const Environment& base, const RunOptions& options,
                     const ChunkSink& sink) {
    ChildCommand command = description;
    command.stdout_setting = piped_unless_set(command.stdout_setting);
    command.stderr_setting = piped_unless_set(command.stderr_setting);
    std::unique_ptr<PumpedChild> child = start_pumped_child(command, base);
    if (options.on_started) options.on_started();

    Pumped pumped = pump_until_done(*child, options, sink);
    // Let go of on purpose: our pipe ends close with `child`, and the child runs on outside our
    // care.
    if (pumped.left_running) return pumped.result;
    pumped.result.status = child->wait();
    return pumped.result;
}

}  // namespace velmarinx
