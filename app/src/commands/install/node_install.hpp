#pragma once

#include "app/command_spec.hpp"
#include "framework/outcome.hpp"

namespace velmarinx {

// install_node: puts Node.js v22.22.0 into the user's data folder (Programs/nodejs), from the
// archive shipped with the program or from the chosen mirror, and makes it the first node on
// the PATH. Reports on "node-install-progress" and "node-install-log"; answers null or the
// error text.
Outcome install_node(const CommandCall& call);

}  // namespace velmarinx
