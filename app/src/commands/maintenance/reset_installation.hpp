#pragma once

#include "app/command_spec.hpp"
#include "framework/outcome.hpp"

namespace velmarinx {

// reset_installation: removes Velmarin's global npm package and its data folder, waiting first for
// a running install or uninstall to end; null, or the error of the first step that went wrong.
// The gateway, the user's Path, Node.js, Git and npm's cache are left as they are.
Outcome reset_installation(const CommandCall& call);

}  // namespace velmarinx
