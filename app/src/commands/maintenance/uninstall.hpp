#pragma once

#include <string>

#include "app/command_spec.hpp"
#include "app/context.hpp"
#include "framework/outcome.hpp"
#include "support/result.hpp"

namespace velmarinx {

// Which of the three independent parts to remove.
struct UninstallChoice {
    bool velmarin = false;  // gateway stopped, global package, data folder, npm's folder off the Path
    bool node = false;      // the portable Node.js folder, its Path entries, npm's cache
    bool git = false;       // the portable Git folder and its Path entries
};

// Removes the chosen parts, waiting first for a running install or uninstall to end, and answers
// the report text (UninstallReport): what goes wrong in a step is a warning in the report. Fails
// only when the installers' lock cannot be had, before anything is removed.
Result<std::string> do_uninstall_components(const CommandContext& context, const UninstallChoice& choice);

// uninstall_components: the flags uninstallVelmarin, uninstallNode and uninstallGit.
Outcome uninstall_components(const CommandCall& call);

}  // namespace velmarinx
