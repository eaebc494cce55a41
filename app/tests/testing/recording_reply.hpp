#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "framework/command_request.hpp"

namespace velmarinx::testing {

// Records every answer a call receives, so a test can see it arrived exactly once.
class RecordingReply final : public ReplyChannel {
  public:
    struct Answer {
        bool ok;
        std::string text;  // JSON text on success, the error text on failure
    };

    void succeed(std::string json_text) override { record({true, std::move(json_text)}); }
    void fail(std::string error_text) override { record({false, std::move(error_text)}); }

    // Waits for the first answer; fails the wait after `limit`.
    bool wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return !answers_.empty(); });
    }

    std::vector<Answer> answers() const {
        std::lock_guard lock(mutex_);
        return answers_;
    }

  private:
    void record(Answer answer) {
        {
            std::lock_guard lock(mutex_);
            answers_.push_back(std::move(answer));
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Answer> answers_;
};

}  // namespace velmarinx::testing
