#pragma once

#include <chrono>
#include <functional>

#include "testing/busy_machine.hpp"

namespace velmarinx::testing {

// Whether `condition` comes true within `limit`, asked every 20 ms. The default is as long as a
// busy two-core machine may need to bring a child's work about; a test never waits for a time.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = kBusyMachineFloor);

}  // namespace velmarinx::testing
