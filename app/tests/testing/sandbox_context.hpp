#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/context.hpp"
#include "testing/scripted_processes.hpp"

namespace velmarinx::testing {

// A command context whose OS layer lives entirely inside `root`: HOME, XDG folders and TMPDIR
// there (see sandbox_environment), the machine's Path read from <root>/etc/environment, and
// opened addresses recorded in <root>/opened-urls.txt instead of reaching a browser.
CommandContext sandbox_context(const std::filesystem::path& root, const std::string& path = "/usr/bin:/bin");

// Puts a scripted process runner (over the context's environment) in place of the real one and
// hands it back for the test to script.
std::shared_ptr<ScriptedProcesses> script_processes(CommandContext& context);

}  // namespace velmarinx::testing
