#pragma once

#include "app/command_spec.hpp"
#include "framework/outcome.hpp"

namespace velmarinx {

// update_velmarin: Velmarin's own "update" first, "npm install -g velmarin@latest" when that
// fails; answers the version "velmarin --version" prints afterwards, or "unknown". Each child is
// bounded by a time limit: one past it is ended with its whole tree and fails the command.
Outcome update_velmarin(const CommandCall& call);

}  // namespace velmarinx
