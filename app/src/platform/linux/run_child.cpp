#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/linux/child.hpp"
#include "platform/linux/running_child_groups.hpp"
#include "platform/output_lines.hpp"
#include "platform/run_pumped.hpp"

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

// Reads the child's outputs until it has ended and its pipes are done with, ending it at the
// limit. The child is not reaped here: until it is, its zombie holds the process group id, so
// the group can be killed (here, or by the program's exit) without reaching a stranger.
Pumped pump_until_done(Child& child, const RunOptions& options, const ChunkSink& sink) {
    std::optional<SteadyClock::time_point> deadline;
    if (options.time_limit) deadline = SteadyClock::now() + *options.time_limit;

    std::array<UniqueFd*, 2> pipes{&child.stdout_pipe(), &child.stderr_pipe()};
    std::array<OutputStream, 2> kinds{OutputStream::Out, OutputStream::Err};
    std::array<char, 65536> buffer{};
    Pumped pumped;
    RunResult& result = pumped.result;
    SteadyClock::time_point last_activity = SteadyClock::now();
    std::optional<SteadyClock::time_point> ended_at;

    while (true) {
        if (!ended_at && child.has_ended()) {
            ended_at = SteadyClock::now();
            if (options.end_group_on_exit) child.kill_tree();
        }
        bool ended = ended_at.has_value();
        std::array<pollfd, 2> fds{};
        nfds_t count = 0;
        std::array<std::size_t, 2> index{};
        for (std::size_t i = 0; i < pipes.size(); ++i) {
            if (!pipes[i]->valid()) continue;
            fds[count] = pollfd{pipes[i]->get(), POLLIN, 0};
            index[count++] = i;
        }
        if (ended &&
            (count == 0 || SteadyClock::now() - std::max(last_activity, *ended_at) >= kQuietAfterExit))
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
            child.kill_tree();
            child.await_end();
            ended_at = SteadyClock::now();
            continue;  // read what the killed tree left in the pipes
        }

        int rc = ::poll(fds.data(), count, static_cast<int>(kTick.count()));
        if (rc < 0 && errno != EINTR) break;
        for (nfds_t k = 0; rc > 0 && k < count; ++k) {
            if (fds[k].revents == 0) continue;
            ssize_t n = ::read(fds[k].fd, buffer.data(), buffer.size());
            if (n > 0) {
                sink(kinds[index[k]], std::string_view(buffer.data(), static_cast<std::size_t>(n)));
                last_activity = SteadyClock::now();
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                pipes[index[k]]->reset();
            }
        }
    }
    return pumped;
}

}  // namespace

RunResult run_pumped(const ChildCommand& description, const Environment& base, const RunOptions& options,
                     const ChunkSink& sink) {
    ChildCommand command = description;
    command.stdout_setting = piped_unless_set(command.stdout_setting);
    command.stderr_setting = piped_unless_set(command.stderr_setting);
    Child child = start_child(command, base);
    // These runs give the child no input: a piped stdin reads end-of-file at once.
    child.stdin_pipe().reset();
    if (options.on_started) options.on_started();

    Pumped pumped;
    {
        RunningChildGroup in_progress(child.pid());
        pumped = pump_until_done(child, options, sink);
    }
    // Let go of on purpose: our pipe ends close with `child`, which is reaped in the background
    // when it ends.
    if (pumped.left_running) return pumped.result;
    pumped.result.status = child.wait();
    return pumped.result;
}

}  // namespace velmarinx
