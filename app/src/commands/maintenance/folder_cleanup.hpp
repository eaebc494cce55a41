#pragma once

#include <filesystem>

#include "app/context.hpp"
#include "support/result.hpp"

namespace velmarinx {

// Whether anything can be found at `folder`, links followed (a link to nothing counts as absent).
bool folder_exists(const std::filesystem::path& folder);

// Removes `folder` and everything in it (remove_folder_tree: never through a link, never a
// relative or empty path) in up to three attempts, 1.5 seconds apart (scaled by the context), so
// that a file briefly held by a closing program does not make it fail. Whether it worked is told
// by looking at the path, never by a step's report. Succeeds at once when nothing is there; else
// the last attempt's cause.
Result<void> remove_folder_with_retries(const CommandContext& context, const std::filesystem::path& folder);

}  // namespace velmarinx
