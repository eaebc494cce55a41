/*
 * Forwards to the standard library, keeping adjustable wall time apart from the monotonic time
 * that suits measuring intervals.
 */
#include "app/clock.hpp"

#include <thread>

namespace velmarinx {

std::chrono::system_clock::time_point SystemClock::wall_now() const {
    return std::chrono::system_clock::now();
}

std::chrono::steady_clock::time_point SystemClock::steady_now() const {
    return std::chrono::steady_clock::now();
}

void SystemClock::sleep_for(std::chrono::milliseconds duration) const {
    std::this_thread::sleep_for(duration);
}

}  // namespace velmarinx
