#pragma once

#include <filesystem>
#include <optional>

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"

namespace velmarinx {

// The folders npm keeps for this user when it runs from the portable Node.js. Each is none when
// its base is not known (or would be relative); none of them is created or checked.
struct NpmUserFolders {
    // Where npm puts the commands of globally installed packages, as the user's Path names it.
    std::optional<std::filesystem::path> global_commands;
    // npm's download cache.
    std::optional<std::filesystem::path> cache;
};

// Each OS layer has its own: Windows keeps them under the roaming and the local application data
// folders; on Linux npm's prefix is the portable Node.js folder itself, so its commands share
// Node.js's bin folder, and the cache is npm's default in the home folder.
NpmUserFolders npm_user_folders(const Environment& environment, const KnownFolders& folders);

}  // namespace velmarinx
