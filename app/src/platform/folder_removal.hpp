#pragma once

#include <filesystem>
#include <string_view>

#include "support/result.hpp"

namespace velmarinx {

// The start of the cause a removal fails with when it stopped at other file systems mounted
// inside the folder, which it leaves as they are: their paths follow, joined by ", ".
inline constexpr std::string_view kOtherFileSystemsLeft = "left in place, being other file systems: ";

// Removes a folder and everything in it, with the system's own calls (no shell, no helper
// program). It stays on the folder's own file system: another one mounted inside is left whole. A link inside
// it (symbolic link, junction) is removed as a link: what it points at is never entered, so nothing outside
// the folder is ever touched; a link given as the folder itself is removed alone. Read-only files and folders
// of the user's inside it are removed too. An empty or relative path, or a file-system root, is refused
// (nothing is removed), so a base folder that could not be determined never turns into a removal of the
// current folder. What can be removed is removed even when something inside resists. Succeeds when a look
// afterwards finds nothing at the path (also when nothing was ever there); otherwise the first cause met.
Result<void> remove_folder_tree(const std::filesystem::path& folder);

// One pass of the system's removal of `folder` (absolute, not a root; see remove_folder_tree):
// the first cause met, or success when each step reported none. Each OS layer has its own.
Result<void> remove_tree_natively(const std::filesystem::path& folder);

}  // namespace velmarinx
