#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace velmarinx {

// What the platforms' lists of well-known tool folders share: picking a version manager's newest
// Node.js.

// (major, minor, patch); (0, 0, 0) means no version was found.
struct VersionTriple {
    std::uint64_t major = 0, minor = 0, patch = 0;
    auto operator<=>(const VersionTriple&) const = default;
};

// Appends to `candidates` the "installation/bin" folder of the newest Node.js version in an fnm
// node-versions `folder`: entries without "installation", or whose path holds no version, are
// skipped; on equal versions the first listed wins. Appends nothing when the folder cannot be read.
void newest_fnm_node(std::vector<std::filesystem::path>& candidates, const std::filesystem::path& folder);

// The version of the first path component that reads as one ("v22.11.0", "22.1", "1.2.3.4").
VersionTriple version_from_path(const std::filesystem::path& path);

}  // namespace velmarinx
