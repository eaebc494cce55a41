#pragma once

#include "app/command_spec.hpp"
#include "framework/outcome.hpp"

namespace velmarinx {

// install_velmarin: installs the global npm package velmarin@latest from the registry `mirror`,
// with portable Git where Git is missing and Git URL rewrites where GitHub does not answer, in up
// to three attempts with a hint and a clean-up between them; then npm's command folder on the
// user's Path, Velmarin's doctor, and the installed version. Reports on
// "velmarin-install-progress" and "velmarin-install-log"; answers {"version": ...} or the error.
Outcome install_velmarin(const CommandCall& call);

}  // namespace velmarinx
