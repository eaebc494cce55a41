#pragma once

#include <string>
#include <vector>

#include "app/context.hpp"

namespace velmarinx {

// Rebuilds PATH from the machine's Path, the user's stored Path and the current PATH, in that
// order: %NAME% references in the stored values expanded where the platform stores them so
// (PlatformProfile::stored_paths_hold_percent_references), entries trimmed, empty ones and
// duplicates (compared lower-cased, first spelling kept) dropped; one write. When
// neither stored value holds anything, PATH is left exactly as it was. Never fails.
void refresh_path_from_stored_paths(const CommandContext& context);

// Appends to the user's stored Path each of `folders` that it lacks, in order, its entries
// compared trimmed and lower-cased but otherwise as written (see folders_not_in_path: an entry
// that names the folder through a reference is not the folder) and kept as written. Writes
// nothing when all are present, and nothing at all when the stored value could not be read. The
// reason when the folders are not stored.
Result<void> add_to_user_path(const CommandContext& context, const std::vector<std::string>& folders);

// Drops `folder` and every folder inside it from the user's stored Path (not entries that only
// share its text as a prefix), and blank entries. Writes only when the value changes. The reason
// when the stored value could not be read or written.
Result<void> remove_from_user_path(const CommandContext& context, const std::string& folder);

}  // namespace velmarinx
