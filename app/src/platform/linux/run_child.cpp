#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/linux/child.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How often an ended child is noticed while its pipes are quiet.
constexpr std::chrono::milliseconds kTick{20};
// After the child has ended, a pipe that some descendant still holds open is given up on once
// it has been silent this long: the child's own output is already in the pipe by then.
constexpr std::chrono::milliseconds kQuietAfterExit{250};

// Receives what one output pipe delivers.
using ChunkSink = std::function<void(OutputStream, std::string_view)>;

StreamSetting piped_unless_set(StreamSetting setting) {
    return setting == StreamSetting::Default ? StreamSetting::Pipe : setting;
}

RunResult pump(const ChildCommand& description, const Environment& base, const RunOptions& options,
               const ChunkSink& sink) {
    ChildCommand command = description;
    command.stdout_setting = piped_unless_set(command.stdout_setting);
    command.stderr_setting = piped_unless_set(command.stderr_setting);
    Child child = start_child(command, base);
    // These runs give the child no input: a piped stdin reads end-of-file at once.
    child.stdin_pipe().reset();

    std::optional<SteadyClock::time_point> deadline;
    if (options.time_limit) deadline = SteadyClock::now() + *options.time_limit;

    std::array<UniqueFd*, 2> pipes{&child.stdout_pipe(), &child.stderr_pipe()};
    std::array<OutputStream, 2> kinds{OutputStream::Out, OutputStream::Err};
    std::array<char, 65536> buffer{};
    RunResult result;
    SteadyClock::time_point last_activity = SteadyClock::now();
    std::optional<SteadyClock::time_point> ended_at;

    while (true) {
        if (!ended_at && child.try_wait()) ended_at = SteadyClock::now();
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
                // Our pipe ends close with `child`; it is reaped in the background when it ends.
                return result;
            }
            child.kill_tree();
            child.wait();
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
    result.status = child.wait();
    return result;
}

// Cuts a byte stream into lines and hands each on, decoded.
class LineSplitter {
  public:
    LineSplitter(OutputStream stream, const LineHandler& on_line) : stream_(stream), on_line_(on_line) {}

    void feed(std::string_view chunk) {
        pending_.append(chunk);
        std::size_t start = 0;
        for (std::size_t at; (at = pending_.find('\n', start)) != std::string::npos; start = at + 1) {
            deliver(std::string_view(pending_).substr(start, at - start));
        }
        pending_.erase(0, start);
    }

    void finish() {
        if (!pending_.empty()) deliver(pending_);
        pending_.clear();
    }

  private:
    void deliver(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        on_line_(stream_, lossy_utf8(line));
    }

    OutputStream stream_;
    const LineHandler& on_line_;
    std::string pending_;
};

}  // namespace

RunResult run_and_capture(const ChildCommand& command, const Environment& base, const RunOptions& options) {
    std::string out, err;
    RunResult result = pump(command, base, options, [&](OutputStream stream, std::string_view chunk) {
        (stream == OutputStream::Out ? out : err).append(chunk);
    });
    result.out = std::move(out);
    result.err = std::move(err);
    return result;
}

RunResult run_streaming(const ChildCommand& command, const Environment& base, const LineHandler& on_line,
                        const RunOptions& options) {
    LineSplitter out(OutputStream::Out, on_line), err(OutputStream::Err, on_line);
    RunResult result = pump(command, base, options, [&](OutputStream stream, std::string_view chunk) {
        (stream == OutputStream::Out ? out : err).feed(chunk);
    });
    out.finish();
    err.finish();
    return result;
}

}  // namespace velmarinx
