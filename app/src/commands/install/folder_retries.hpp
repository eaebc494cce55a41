#pragma once

#include <filesystem>
#include <functional>

#include "support/result.hpp"

namespace velmarinx {

// Removes a folder tree; remove_folder_tree in production, a stand-in that resists in tests.
using FolderRemover = std::function<Result<void>(const std::filesystem::path&)>;

// Removes `folder` in up to `attempts` tries, for a folder that another program may still hold
// open for a moment (a virus scanner, an editor). After each failed try but the last,
// `between(attempt)` runs (numbered from 1): the caller's log line and pause. True once the
// folder is gone; a try that reports failure but leaves nothing behind counts as done.
bool remove_folder_with_retries(const std::filesystem::path& folder, int attempts,
                                const std::function<void(int attempt)>& between, const FolderRemover& remove);

// Whether anything stands at `path`, a link counted as itself (never followed).
bool exists_no_follow(const std::filesystem::path& path);

}  // namespace velmarinx
