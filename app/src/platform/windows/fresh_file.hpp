#pragma once

#include <filesystem>

#include "platform/windows/unique_handle.hpp"
#include "support/result.hpp"

namespace velmarinx::windows {

// Creates a new, empty file at `file` for writing, not inherited by children. Whatever stood at
// the name (a file, a link) is moved aside and deleted first, so the name is free at once even
// while another process still has the old file open; a link is moved and deleted itself, not what
// it names. The file is then created with CREATE_NEW, so should anything appear at the name in
// between, the creation fails rather than write through it. While it is open, other processes may
// read, write and delete it. The system's error text on failure.
Result<UniqueHandle> open_fresh_file(const std::filesystem::path& file);

}  // namespace velmarinx::windows
