#pragma once

#include <chrono>

#include "app/context.hpp"

namespace velmarinx::testing {

// The shortest a scaled limit gets in a test whose children must finish their work within it: a
// busy two-core machine can take seconds to start a Node.js program or npm, whatever the scale.
inline constexpr std::chrono::milliseconds kBusyMachineFloor{10000};
// For a test that runs a limit out with a child that never ends: every limit at its scale alone.
inline constexpr std::chrono::milliseconds kLimitsRunOut{0};

}  // namespace velmarinx::testing
