#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace velmarinx::windows {

// Where an entry of an archive lands below the target folder, as the parts of a relative path:
// the entry's name with "\" read as "/", the first `strip_components` parts dropped, "." and empty
// parts left out. None for an entry that leaves nothing once stripped (the top folder itself).
// Fails with "refused the entry NAME: it would land outside the target folder" for a name that
// is absolute ("/x", "\x", "C:..." or any other colon, which on Windows also names a drive or a
// file's stream) or holds a ".." part, and with "refused the entry NAME: PART is the name of a
// Windows device" for one whose kept parts include a device's name (see is_device_name).
Result<std::optional<std::filesystem::path>> entry_destination(std::string_view name, int strip_components);

// Unpacks the zip archive `archive` into `folder` (which must exist), every entry's name read by
// entry_destination. Stored and deflated entries are read, each checked against its size and
// checksum; folders are made as needed and files written anew. Every name is checked before
// anything is written, so an archive with an entry that would land outside `folder` leaves it
// untouched. A link in the archive is written as the plain file it is stored as: nothing it
// unpacks can lead a later entry out of `folder`. The error says what failed, naming the entry.
Result<void> extract_zip(const std::filesystem::path& archive, const std::filesystem::path& folder,
                         int strip_components = 0);

}  // namespace velmarinx::windows
