#pragma once

#include <cstdint>
#include <span>

#include "support/result.hpp"

namespace velmarinx {

// Fills `bytes` from the system's cryptographic random source, waiting for it to be seeded.
// The system's error text when it cannot; the bytes are then not to be used.
Result<void> fill_secure_random(std::span<std::uint8_t> bytes);

}  // namespace velmarinx
