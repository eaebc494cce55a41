#pragma once

#include <memory>

#include "app/context.hpp"

namespace velmarinx {

// The context of the running program: compiled-in constants and the real OS layer, with the
// test profile applied in a test build. Throws when the context cannot be built.
std::shared_ptr<const CommandContext> build_command_context();

}  // namespace velmarinx
