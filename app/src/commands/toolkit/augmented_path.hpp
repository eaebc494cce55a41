#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/context.hpp"

namespace velmarinx {

// (major, minor, patch); (0, 0, 0) means no version was found.
struct VersionTriple {
    std::uint64_t major = 0, minor = 0, patch = 0;
    auto operator<=>(const VersionTriple&) const = default;
};

// The search path for the tools the program runs: the existing ones of the well-known Node.js,
// npm, version-manager and Git folders, in a fixed order, then the current PATH (also when that
// is empty), joined with ":". Recomputed on every call; never fails. The folders, in order:
//   /usr/local/bin                                   system-wide Node.js
//   <npm's global prefix>/bin                        npm's global commands
//   $NVM_BIN                                         nvm's active version
//   $NVM_DIR/current/bin                             nvm's "current" link
//   newest <data>/fnm/node-versions/*/installation/bin
//   newest $FNM_DIR/node-versions/*/installation/bin
//   <home>/.volta/bin                                Volta's shims
//   <data>/Programs/MinGit/cmd                       the portable Git this program installs
//   <data>/Programs/nodejs/bin                       the portable Node.js this program installs
std::string augmented_path(const CommandContext& context);

// Where this program installs portable tools: <data>/Programs; none without a data folder.
std::optional<std::filesystem::path> portable_programs_dir(const CommandContext& context);

// The candidates that exist (links followed; a file counts too), in order, as text.
std::vector<std::string> existing_dirs(const std::vector<std::filesystem::path>& candidates);

// Appends to `candidates` the "installation/bin" folder of the newest Node.js version in an fnm
// node-versions `folder`: entries without "installation", or whose path holds no version, are
// skipped; on equal versions the first listed wins. Appends nothing when the folder cannot be read.
void newest_fnm_node(std::vector<std::filesystem::path>& candidates, const std::filesystem::path& folder);

// The version of the first path component that reads as one ("v22.11.0", "22.1", "1.2.3.4").
VersionTriple version_from_path(const std::filesystem::path& path);

}  // namespace velmarinx
