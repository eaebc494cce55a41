#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "app/clock.hpp"

namespace velmarinx::testing {

// A real clock whose pauses, once their length has passed, are held until the test's gate opens
// for them (or the busy machine's floor runs out). A body pauses to give a child time to do
// something; on a busy machine the child may need longer than any pause a test can afford, so the
// test waits for the thing itself instead of lengthening the pause. Every pause is remembered.
class GatedClock final : public Clock {
  public:
    // Asked with the pause's place among the body's pauses (the first is 0); true lets it end.
    using Gate = std::function<bool(std::size_t)>;

    explicit GatedClock(Gate gate) : gate_(std::move(gate)) {}

    std::chrono::system_clock::time_point wall_now() const override;
    std::chrono::steady_clock::time_point steady_now() const override;
    void sleep_for(std::chrono::milliseconds duration) const override;

    // The pauses taken so far, in order.
    std::vector<std::chrono::milliseconds> pauses() const;

  private:
    Gate gate_;
    mutable std::mutex mutex_;
    mutable std::vector<std::chrono::milliseconds> pauses_;
};

}  // namespace velmarinx::testing
