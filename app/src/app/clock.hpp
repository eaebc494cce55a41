#pragma once

#include <chrono>

namespace velmarinx {

// Time as command bodies see it; tests replace it to set the wall clock or skip pauses.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point wall_now() const = 0;
    virtual std::chrono::steady_clock::time_point steady_now() const = 0;
    virtual void sleep_for(std::chrono::milliseconds duration) const = 0;
};

class SystemClock final : public Clock {
  public:
    std::chrono::system_clock::time_point wall_now() const override;
    std::chrono::steady_clock::time_point steady_now() const override;
    void sleep_for(std::chrono::milliseconds duration) const override;
};

}  // namespace velmarinx
