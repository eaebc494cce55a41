#include <array>
#include <chrono>
#include <functional>
#include <system_error>

#include "platform/output_lines.hpp"
#include "platform/pumped_child.hpp"
#include "platform/windows/child.hpp"

namespace velmarinx {
namespace {

using windows::UniqueHandle;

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

// The child's output pipes with a read in flight on each, waited on together with the child's
// own handle. While the run lasts, the child's job ends with this process, however it ends.
class OverlappedChild final : public PumpedChild {
  public:
    explicit OverlappedChild(Child child)
        : child_(std::move(child)),
          readers_{PipeReader(std::move(child_.stdout_pipe()), OutputStream::Out),
                   PipeReader(std::move(child_.stderr_pipe()), OutputStream::Err)} {
        // These runs give the child no input: a piped stdin reads end-of-file at once.
        child_.stdin_pipe().reset();
    }

    bool has_ended() override { return child_.has_ended(); }
    void end_tree() override { child_.kill_tree(); }
    void await_end() override { child_.await_end(); }
    ExitStatus wait() override { return child_.wait(); }

    bool pipes_open() const override { return readers_[0].open() || readers_[1].open(); }

    PipeWait wait_for_output(std::chrono::milliseconds tick, bool watch_child,
                             const ChunkSink& sink) override {
        PipeWait waited = PipeWait::Quiet;
        for (auto& reader : readers_) {
            while (reader.start(sink))
                waited = PipeWait::Delivered;
        }
        std::array<HANDLE, 3> waits{};
        DWORD count = 0;
        for (auto& reader : readers_) {
            if (reader.open()) waits[count++] = reader.event();
        }
        if (watch_child) waits[count++] = child_.process();
        if (count > 0) WaitForMultipleObjects(count, waits.data(), FALSE, static_cast<DWORD>(tick.count()));
        for (auto& reader : readers_) {
            if (reader.collect(sink)) waited = PipeWait::Delivered;
        }
        return waited;
    }

  private:
    // Declared first, so it goes last: the readers cancel their reads in flight before the
    // child, and its job, are let go.
    Child child_;
    std::array<PipeReader, 2> readers_;
};

}  // namespace

std::unique_ptr<PumpedChild> start_pumped_child(const ChildCommand& command, const Environment& base) {
    return std::make_unique<OverlappedChild>(start_child(command, base));
}

}  // namespace velmarinx
