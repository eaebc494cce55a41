#pragma once

#include <filesystem>
#include "support/result.hpp"

namespace velmarinx {

// Removes a folder and everything in it. A link inside it is removed as a link: nothing outside
// the folder is ever touched. An empty or relative path is refused (nothing is removed), so a
// base folder that could not be determined never turns into a removal of the current folder.
// Succeeds when the folder is gone (also when it was never there).
Result<void> remove_folder_tree(const std::filesystem::path& folder);

}  // namespace velmarinx
