#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace velmarinx {

// Replaces the file at `path` with `content` and permissions `mode` in one step: a reader sees the
// old file or the new one, never a mix, and after a crash the disk holds one of the two. A link at
// `path` is followed and the file it names is replaced, so the link stays a link. The folder must
// exist. On failure the old file is left exactly as it was and nothing else is left behind.
// The system's error text on failure.
Result<void> replace_file(const std::filesystem::path& path, std::string_view content,
                          std::filesystem::perms mode);

}  // namespace velmarinx
