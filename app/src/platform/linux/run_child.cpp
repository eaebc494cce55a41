#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

#include "platform/linux/child.hpp"
#include "platform/linux/running_child_groups.hpp"
#include "platform/output_lines.hpp"
#include "platform/pumped_child.hpp"

namespace velmarinx {
namespace {

// The child's output pipes, polled. While the run lasts, the child's process group is on the
// list the program's exit ends.
class PolledChild final : public PumpedChild {
  public:
    explicit PolledChild(Child child) : child_(std::move(child)), in_progress_(std::in_place, child_.pid()) {
        // These runs give the child no input: a piped stdin reads end-of-file at once.
        child_.stdin_pipe().reset();
    }

    bool has_ended() override { return child_.has_ended(); }
    void end_tree() override { child_.kill_tree(); }
    void await_end() override { child_.await_end(); }
    ExitStatus wait() override {
        // Off the list before the leader is reaped, which frees the group id.
        in_progress_.reset();
        return child_.wait();
    }

    bool pipes_open() const override { return pipes_[0]->valid() || pipes_[1]->valid(); }

    PipeWait wait_for_output(std::chrono::milliseconds tick, bool, const ChunkSink& sink) override {
        std::array<pollfd, 2> fds{};
        nfds_t count = 0;
        std::array<std::size_t, 2> index{};
        for (std::size_t i = 0; i < pipes_.size(); ++i) {
            if (!pipes_[i]->valid()) continue;
            fds[count] = pollfd{pipes_[i]->get(), POLLIN, 0};
            index[count++] = i;
        }
        int rc = ::poll(fds.data(), count, static_cast<int>(tick.count()));
        if (rc < 0 && errno != EINTR) return PipeWait::Failed;
        PipeWait waited = PipeWait::Quiet;
        for (nfds_t k = 0; rc > 0 && k < count; ++k) {
            if (fds[k].revents == 0) continue;
            ssize_t n = ::read(fds[k].fd, buffer_.data(), buffer_.size());
            if (n > 0) {
                sink(kinds_[index[k]], std::string_view(buffer_.data(), static_cast<std::size_t>(n)));
                waited = PipeWait::Delivered;
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                pipes_[index[k]]->reset();
            }
        }
        return waited;
    }

  private:
    // Declared first, so it goes last: a child let go of is reaped in the background when it
    // ends, after its group has left the list.
    Child child_;
    std::optional<RunningChildGroup> in_progress_;
    std::array<UniqueFd*, 2> pipes_{&child_.stdout_pipe(), &child_.stderr_pipe()};
    std::array<OutputStream, 2> kinds_{OutputStream::Out, OutputStream::Err};
    std::array<char, 65536> buffer_{};
};

}  // namespace

std::unique_ptr<PumpedChild> start_pumped_child(const ChildCommand& command, const Environment& base) {
    return std::make_unique<PolledChild>(start_child(command, base));
}

}  // namespace velmarinx
