/*
 * Looks for folders and removes them, judging a removal by whether the path is gone.
 */
#include "commands/maintenance/folder_cleanup.hpp"

#include <chrono>
#include <system_error>

#include "platform/folder_removal.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

constexpr int kRemovalAttempts = 3;
constexpr std::chrono::milliseconds kRemovalPause = 1500ms;

// Does not follow links, so a link to nothing still counts as something to remove. A path that
// cannot be examined gives another type than not_found and also counts as present.
bool nothing_at(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found;
}

}  // namespace

bool folder_exists(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::exists(folder, error);
}

Result<void> remove_folder_with_retries(const CommandContext& context, const std::filesystem::path& folder) {
    // Refused before any look: a relative path would be looked up below the current folder.
    if (folder.empty() || folder.is_relative()) return remove_folder_tree(folder);
    if (nothing_at(folder)) return {};
    Result<void> removed;
    for (int attempt = 1; attempt <= kRemovalAttempts; ++attempt) {
        removed = remove_folder_tree(folder);
        if (nothing_at(folder)) return {};
        // No pause follows the last attempt: three attempts wait twice, 3 seconds in all before
        // scaling.
        if (attempt < kRemovalAttempts) context.clock->sleep_for(context.limits.paused(kRemovalPause));
    }
    // The last attempt reported success, yet the path is still occupied.
    if (removed) return Failure{"the folder is still there"};
    return removed;
}

}  // namespace velmarinx
