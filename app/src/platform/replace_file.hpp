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

// Which part of a replacement failed: making the new content beside the file, or moving it into
// the file's place. Callers that name the two apart in their own messages need to know.
enum class ReplaceStep { Write, Rename };

struct ReplaceFailure {
    ReplaceStep step = ReplaceStep::Write;
    std::string text;  // the system's error text
};

// replace_file, telling which step failed.
Result<void, ReplaceFailure> replace_file_in_steps(const std::filesystem::path& path,
                                                   std::string_view content, std::filesystem::perms mode);

}  // namespace velmarinx
