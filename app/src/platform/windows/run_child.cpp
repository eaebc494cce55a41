#include <array>
#include <chrono>
#include <functional>
#include <system_error>

#include "platform/output_lines.hpp"
#include "platform/run_pumped.hpp"
#include "platform/windows/child.hpp"

namespace velmarinx {
namespace {

using SteadyClock = std::chrono::steady_clock;
using windows::UniqueHandle;

// How often an ended child is noticed while its pipes are quiet.
constexpr std::chrono::milliseconds kTick{20};
// After the child has ended, a pipe that some descendant still holds open is given up on once
// it has been silent this long: the child's own output is already in the pipe by then.
constexpr std::chrono::milliseconds kQuietAfterExit{250};

StreamSetting piped_unless_set(StreamSetting setting) {
    return setting == StreamSetting::Default ? StreamSetting::Pipe : setting;
}

// One output pipe read with overlapped reads, so one thread can wait on both pipes and the
// child at once. A read in flight is cancelled and awaited before the buffer goes away.
class PipeReader {
  public:
    PipeReader(UniqueHandle pipe, OutputStream stream)
        : pipe_(std::move(pipe)), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), stream_(stream) {
        if (pipe_.valid() && !event_.valid())
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader() { close(); }

    bool open() const { return pipe_.valid(); }
    HANDLE event() const { return event_.get(); }

    // Starts a read unless one is in flight; a read that completes at once is delivered here.
    // Returns whether anything was delivered.
    bool start(const ChunkSink& sink) {
        if (!open() || pending_) return false;
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = event_.get();
        DWORD read = 0;
        if (ReadFile(pipe_.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &read, &overlapped_)) {
            return deliver(read, sink);
        }
        if (GetLastError() == ERROR_IO_PENDING) {
            pending_ = true;
            return false;
        }
        close();  // the child's end is closed (broken pipe), or the pipe failed
        return false;
    }

    // Collects a read that has completed, if one has. Returns whether anything was delivered.
    bool collect(const ChunkSink& sink) {
        if (!pending_) return false;
        DWORD read = 0;
        if (GetOverlappedResult(pipe_.get(), &overlapped_, &read, FALSE)) {
            pending_ = false;
            return deliver(read, sink);
        }
        if (GetLastError() == ERROR_IO_INCOMPLETE) return false;
        pending_ = false;
        close();
        return false;
    }

    void close() {
        if (pending_) {
            CancelIoEx(pipe_.get(), &overlapped_);
            DWORD ignored = 0;
            GetOverlappedResult(pipe_.get(), &overlapped_, &ignored, TRUE);
            pending_ = false;
        }
        pipe_.reset();
    }

  private:
    bool deliver(DWORD read, const ChunkSink& sink) {
        if (read == 0) return false;
        sink(stream_, std::string_view(buffer_.data(), read));
        return true;
    }

    UniqueHandle pipe_;
    UniqueHandle event_;
    OutputStream stream_;
    OVERLAPPED overlapped_{};
    bool pending_ = false;
    std::array<char, 65536> buffer_{};
};

struct Pumped {
    RunResult result;
    bool left_running = false;  // past its limit with OnTimeout::LeaveRunning
};

// Reads the child's outputs until it has ended and its pipes are done with, ending its tree at
// the limit (the same rules as on every system).
Pumped pump_until_done(Child& child, const RunOptions& options, const ChunkSink& sink) {
    std::optional<SteadyClock::time_point> deadline;
    if (options.time_limit) deadline = SteadyClock::now() + *options.time_limit;

    std::array<PipeReader, 2> readers{PipeReader(std::move(child.stdout_pipe()), OutputStream::Out),
                                      PipeReader(std::move(child.stderr_pipe()), OutputStream::Err)};
    Pumped pumped;
    RunResult& result = pumped.result;
    SteadyClock::time_point last_activity = SteadyClock::now();
    std::optional<SteadyClock::time_point> ended_at;

    while (true) {
        if (!ended_at && child.has_ended()) {
            ended_at = SteadyClock::now();
            if (options.end_group_on_exit) child.kill_tree();
        }
        const bool ended = ended_at.has_value();
        for (auto& reader : readers) {
            while (reader.start(sink))
                last_activity = SteadyClock::now();
        }
        std::array<HANDLE, 3> waits{};
        DWORD count = 0;
        for (auto& reader : readers) {
            if (reader.open()) waits[count++] = reader.event();
        }
        if (ended &&
            (count == 0 || SteadyClock::now() - std::max(last_activity, *ended_at) >= kQuietAfterExit))
            break;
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
            continue;  // read what the ended tree left in the pipes
        }
        if (!ended) waits[count++] = child.process();
        WaitForMultipleObjects(count, waits.data(), FALSE, static_cast<DWORD>(kTick.count()));
        for (auto& reader : readers) {
            if (reader.collect(sink)) last_activity = SteadyClock::now();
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

    // While the run lasts, the child's job ends with this process, however it ends.
    Pumped pumped = pump_until_done(child, options, sink);
    // Let go of on purpose: our pipe ends are closed, and the child runs on outside our care.
    if (pumped.left_running) return pumped.result;
    pumped.result.status = child.wait();
    return pumped.result;
}

}  // namespace velmarinx
