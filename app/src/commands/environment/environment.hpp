#pragma once

#include "app/command_spec.hpp"

namespace velmarinx {

// check_environment: one of the six checks ("os", "node", "npm", "git", "disk", "network") by
// its id; it only looks and changes nothing.
Outcome check_environment(const CommandCall& call);

}  // namespace velmarinx
