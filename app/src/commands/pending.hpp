#pragma once

#include <string>

#include "app/command_table.hpp"

namespace velmarinx {

// The body of a command that is not built yet: it answers "not implemented yet: NAME".
CommandBody not_implemented(std::string name);

}  // namespace velmarinx
