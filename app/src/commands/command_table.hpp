#pragma once

#include <span>

#include "app/command_spec.hpp"

namespace velmarinx {

// The program's own commands, as the page may call them.
std::span<const CommandSpec> command_table();

}  // namespace velmarinx
