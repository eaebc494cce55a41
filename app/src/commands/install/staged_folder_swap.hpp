#pragma once

#include <filesystem>
#include <string_view>

#include "support/result.hpp"

namespace velmarinx {

// The three places of an install that unpacks beside the folder it replaces.
struct StagedFolders {
    std::filesystem::path staging;  // the new folder, complete
    std::filesystem::path target;   // where it goes; an old folder may stand there
    std::filesystem::path retired;  // where the old folder waits (free: the caller cleared it)
};

// Puts the staging folder in the target's place by renames alone, so that a stop half-way leaves
// either folder whole: an old target is moved to the retired place first, and put back when the
// new one cannot go in. On failure the staging folder is removed and the error is "Failed to
// replace the old {what} folder: {reason}". True when an old folder was moved aside (the caller
// removes it, or swaps it back should the new one fail its check).
Result<bool> swap_in_staged_folder(const StagedFolders& folders, std::string_view what);

}  // namespace velmarinx
