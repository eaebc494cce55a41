#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "app/clock.hpp"

namespace velmarinx::testing {

// A clock whose pauses return at once and are remembered, so a test sees every pause a body
// took without waiting for it.
class RecordingClock final : public Clock {
  public:
    std::chrono::system_clock::time_point wall_now() const override {
        return std::chrono::system_clock::now();
    }
    std::chrono::steady_clock::time_point steady_now() const override {
        return std::chrono::steady_clock::now();
    }
    void sleep_for(std::chrono::milliseconds duration) const override {
        std::lock_guard lock(mutex_);
        pauses_.push_back(duration);
    }
    std::vector<std::chrono::milliseconds> pauses() const {
        std::lock_guard lock(mutex_);
        return pauses_;
    }

  private:
    mutable std::mutex mutex_;
    mutable std::vector<std::chrono::milliseconds> pauses_;
};

}  // namespace velmarinx::testing
