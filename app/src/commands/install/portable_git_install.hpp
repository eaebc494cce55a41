#pragma once

#include <string_view>

#include "app/context.hpp"
#include "framework/event_sink.hpp"
#include "support/result.hpp"

namespace velmarinx {

// The portable Git release this system installs (a test build may be given another).
PortableGitRelease portable_git_release(const CommandContext& context);

// Puts a portable Git into <data>/Programs/MinGit from the archive shipped with the program, else
// from the platform's download sources (checked against the release's pinned digest), and puts
// its command folder in front of the PATH. Reports on `stage`; the error text ends the caller's
// install as it is. Where the platform has no portable Git, it fails with the text that asks the
// user to install Git.
Result<void> install_portable_git(const CommandContext& context, EventSink& window, std::string_view stage);

}  // namespace velmarinx
