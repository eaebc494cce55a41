#pragma once

#include <memory>

#include "app/command_spec.hpp"
#include "app/context.hpp"
#include "framework/command_request.hpp"

namespace velmarinx {

// Serves one accepted call to its end on the calling thread: reads the arguments in order,
// runs the body, serialises its value and answers exactly once, also when the body throws.
void run_command_task(const CommandSpec& spec, const CommandContext& context, CommandRequest request);

}  // namespace velmarinx
