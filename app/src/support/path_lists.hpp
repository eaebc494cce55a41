#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarinx {

// Pure operations on search-path texts ("a:b:c" on Linux, "a;b;c" on Windows). Entries are
// compared after Unicode trimming, without regard to case.

// Looks a variable up by name for %NAME% expansion; none when it is not set.
using VariableLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Expands %NAME% references in one left-to-right pass: "%%" gives "%", a set variable gives its
// value (not scanned again), anything else (unset name, no closing "%") stays as written.
std::string expand_percent_references(std::string_view text, const VariableLookup& lookup);

// The entries of `lists`, in order, each trimmed; empty ones and later duplicates (the same text
// once lower-cased, full Unicode lower case) dropped, the first spelling kept.
std::vector<std::string> merge_path_lists(const std::vector<std::string>& lists, char separator);

// The folders of `folders`, in their order, that are not yet an entry of `path_value`: a folder
// is present when a piece of the lower-cased value, trimmed, equals the lower-cased folder. The
// folder itself is not trimmed, and %NAME% references and final separators are compared as
// written ("%APPDATA%\\npm" is not the folder it stands for). A folder given twice and absent is
// listed twice. Folders that cannot be an entry (empty or blank, or holding the separator or a
// line break) are left out.
std::vector<std::string> folders_not_in_path(std::string_view path_value,
                                             const std::vector<std::string>& folders, char separator);

// `path_value` without the entries that name `folder` or a folder inside it (a path boundary
// must follow the folder's text: removing /opt/git keeps /opt/git-old). Blank entries are dropped
// too; kept entries keep their text as written. An empty folder removes nothing.
// `dir_separators` are the characters that end a path component ("/" or "\\/").
std::string path_entries_without_folder(std::string_view path_value, std::string_view folder, char separator,
                                        std::string_view dir_separators);

}  // namespace velmarinx
