/*
 * Works on search-path texts as plain strings; variable values come in only through the lookup the
 * caller passes. Merging, checking and removing share one scheme: split at the separator, reduce
 * each piece to a comparison key, and let the key decide while the result keeps the caller's
 * letter case. Merging and checking compare lower-cased keys, whereas removal compares folded keys
 * without their final separators.
 */
#include "support/path_lists.hpp"

#include <algorithm>
#include <unordered_set>

#include "support/text.hpp"

namespace velmarinx {
namespace {

std::string entry_key(std::string_view entry) {
    return fold_case(trim_unicode(entry));
}

// The key of a folder with its final separators dropped, so "/opt/x/" and "/opt/x" match.
std::string folder_key(std::string_view folder, std::string_view dir_separators) {
    std::string key = entry_key(folder);
    // The size check leaves the last character alone, so the root "/" stays "/" and does not
    // shrink to an empty key, which removal takes as no folder at all.
    while (key.size() > 1 && dir_separators.find(key.back()) != std::string_view::npos)
        key.pop_back();
    return key;
}

}  // namespace

std::string expand_percent_references(std::string_view text, const VariableLookup& lookup) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] != '%') {
            out += text[pos++];
            continue;
        }
        std::size_t close = text.find('%', pos + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        std::string_view name = text.substr(pos + 1, close - pos - 1);
        if (name.empty()) {
            out += '%';
        } else if (auto value = lookup(name)) {
            out += *value;
        } else {
            out.append(text.substr(pos, close - pos + 1));
        }
        // The closing sign is used up here and cannot open another reference: in "%a%b%" with a
        // unset, "%a%" is copied, then "b%" is left and its lone "%" stays as written, even when b
        // is set.
        pos = close + 1;
    }
    return out;
}

std::vector<std::string> merge_path_lists(const std::vector<std::string>& lists, char separator) {
    std::vector<std::string> kept;
    std::unordered_set<std::string> seen;
    for (const auto& list : lists) {
        for (const auto& piece : split(list, separator)) {
            std::string entry = trim_unicode(piece);
            if (entry.empty()) continue;
            // Lower-cased, not folded: "Straße" and "STRASSE" are two folders to the file system.
            if (seen.insert(lower_case(entry)).second) kept.push_back(std::move(entry));
        }
    }
    return kept;
}

std::vector<std::string> folders_not_in_path(std::string_view path_value,
                                             const std::vector<std::string>& folders, char separator) {
    std::unordered_set<std::string> present;
    for (const auto& piece : split(lower_case(path_value), separator))
        present.insert(trim_unicode(piece));
    std::vector<std::string> missing;
    for (const auto& folder : folders) {
        // A separator or a line break in a folder would write two entries, or break the stored
        // value's line; a blank entry names the current folder to a POSIX shell.
        bool representable = !trim_unicode(folder).empty() && folder.find(separator) == std::string::npos &&
                             folder.find_first_of("\r\n") == std::string::npos;
        if (representable && present.count(lower_case(folder)) == 0) missing.push_back(folder);
    }
    return missing;
}

std::string path_entries_without_folder(std::string_view path_value, std::string_view folder, char separator,
                                        std::string_view dir_separators) {
    std::string target = folder_key(folder, dir_separators);
    std::vector<std::string> kept;
    for (auto& piece : split(path_value, separator)) {
        if (trim_unicode(piece).empty()) continue;
        std::string key = folder_key(piece, dir_separators);
        // With the target "/opt/git", the key "/opt/git/bin" is inside because its character 8 is
        // "/", while "/opt/git-old" has "-" there and is kept. A target that still ends in a
        // separator, such as "/", is its own boundary, so "/opt" is inside it.
        bool inside =
            !target.empty() &&
            (key == target || (key.size() > target.size() && key.compare(0, target.size(), target) == 0 &&
                               (dir_separators.find(key[target.size()]) != std::string_view::npos ||
                                dir_separators.find(target.back()) != std::string_view::npos)));
        if (!inside) kept.push_back(std::move(piece));
    }
    return join(kept, std::string_view(&separator, 1));
}

}  // namespace velmarinx
