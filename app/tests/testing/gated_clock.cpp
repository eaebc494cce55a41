#include "testing/gated_clock.hpp"

#include <thread>

#include "testing/eventually.hpp"

namespace velmarinx::testing {

std::chrono::system_clock::time_point GatedClock::wall_now() const {
    return std::chrono::system_clock::now();
}

std::chrono::steady_clock::time_point GatedClock::steady_now() const {
    return std::chrono::steady_clock::now();
}

void GatedClock::sleep_for(std::chrono::milliseconds duration) const {
    std::this_thread::sleep_for(duration);
    const std::size_t place = pauses().size();
    (void)eventually([&] { return gate_(place); });
    std::lock_guard lock(mutex_);
    pauses_.push_back(duration);
}

std::vector<std::chrono::milliseconds> GatedClock::pauses() const {
    std::lock_guard lock(mutex_);
    return pauses_;
}

}  // namespace velmarinx::testing
