#include "commands/toolkit/stored_paths.hpp"

#include "commands/toolkit/all_copies_lock.hpp"
#include "support/path_lists.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

// The environment's PATH edit lock, and with it a lock file that the other running copies of the
// program take too: the user's stored Path is one file for all of them, and a copy's read-modify-
// write would otherwise overwrite another's addition.
// Best effort: the refresh cannot fail, and a Path edit without the file lock is still held
// against this copy's own.
AllCopiesLock lock_path_edits(const CommandContext& context) {
    std::unique_lock in_process = context.os.environment->lock_path_edits();
    auto across = lock_across_copies(*context.os.folders, "path.lock");
    return AllCopiesLock(std::move(in_process),
                         across ? std::optional<FileLock>(std::move(across).value()) : std::nullopt);
}

constexpr const char* kUnreadable = "the stored value could not be read";

// The values %NAME% references in a stored value stand for, where the platform stores references
// (none otherwise): this process's variables, those that are text.
VariableLookup stored_references(const Environment& environment, const PlatformProfile& platform) {
    if (!platform.stored_paths_hold_percent_references()) return {};
    return [&environment](std::string_view name) {
        auto found = environment.get(name);
        if (found && !is_valid_utf8(*found)) return std::optional<std::string>();
        return found;
    };
}

// A stored value as the refresh uses it: trimmed, and expanded where the platform stores
// references; none when it holds nothing.
std::optional<std::string> usable_value(const StoredPath& stored, const Environment& environment,
                                        const PlatformProfile& platform) {
    if (stored.state != StoredPath::State::Present) return std::nullopt;
    std::string value = trim_unicode(stored.value);
    if (value.empty()) return std::nullopt;
    auto references = stored_references(environment, platform);
    if (!references) return value;
    return expand_percent_references(value, references);
}

}  // namespace

void refresh_path_from_stored_paths(const CommandContext& context) {
    Environment& environment = *context.os.environment;
    // Held from the reads to the write, so an edit or an installer's prepend is not lost.
    auto lock = lock_path_edits(context);
    const PlatformProfile& platform = *context.os.profile;
    auto machine = usable_value(context.os.path_store->read_machine_path(), environment, platform);
    auto user = usable_value(context.os.path_store->read_user_path(), environment, platform);
    if (!machine && !user) return;

    std::string current = environment.path();
    if (!is_valid_utf8(current)) current.clear();
    const char separator = platform.path_list_separator();
    auto entries = merge_path_lists({machine.value_or(""), user.value_or(""), current}, separator);
    environment.set_path(join(entries, std::string(1, separator)));
}

Result<void> add_to_user_path(const CommandContext& context, const std::vector<std::string>& folders) {
    auto lock = lock_path_edits(context);
    StoredPath stored = context.os.path_store->read_user_path();
    // A value that could not be read is never overwritten.
    if (stored.state == StoredPath::State::Unreadable) return Failure{kUnreadable};
    std::string current = stored.state == StoredPath::State::Present ? stored.value : "";

    const PlatformProfile& platform = *context.os.profile;
    const std::string separator(1, platform.path_list_separator());
    // Entries are compared as written, references included: the value is written back as read,
    // with the new folders after it.
    auto missing = folders_not_in_path(current, folders, separator.front());
    if (missing.empty()) return {};
    std::string appended = join(missing, separator);
    return context.os.path_store->write_user_path(current.empty() ? appended
                                                                  : current + separator + appended);
}

Result<void> remove_from_user_path(const CommandContext& context, const std::string& folder) {
    auto lock = lock_path_edits(context);
    StoredPath stored = context.os.path_store->read_user_path();
    if (stored.state == StoredPath::State::Unreadable) return Failure{kUnreadable};
    if (stored.state != StoredPath::State::Present || stored.value.empty()) return {};

    const PlatformProfile& platform = *context.os.profile;
    std::string kept = path_entries_without_folder(stored.value, folder, platform.path_list_separator(),
                                                   platform.folder_separators());
    if (kept == stored.value) return {};
    return context.os.path_store->write_user_path(kept);
}

}  // namespace velmarinx
