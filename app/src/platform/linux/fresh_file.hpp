#pragma once

#include <filesystem>

#include "platform/linux/unique_fd.hpp"
#include "support/result.hpp"

namespace velmarinx {

// Opens a new, empty file at `file` for writing, readable by this user only. Whatever stood at
// the name (a file, a link, a second name of someone's file) is taken away first without being
// followed, and the file is then created exclusively: should anything appear at the name in
// between, the creation fails rather than follow it, so no byte written lands in a file that
// existed before. The system's error text when that fails.
Result<UniqueFd> open_fresh_file(const std::filesystem::path& file);

}  // namespace velmarinx
