#include "commands/install/npm_retry_cleanup.hpp"

#include <initializer_list>
#include <system_error>

#include "commands/install/install_events.hpp"
#include "commands/toolkit/bounded_tool_run.hpp"
#include "commands/toolkit/npm_prefix.hpp"
#include "platform/process.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kPackageFolder = "velmarin";
constexpr std::string_view kStagingPrefixes[] = {".velmarin-", ".velmarin~"};
constexpr std::string_view kConflictingShims[] = {"velmarin", "velmarin.cmd", "velmarin.ps1"};
constexpr int kLeftoverRemovalAttempts = 3;
constexpr std::chrono::milliseconds kLeftoverRemovalPause = 1500ms;
// Emptying a large cache takes a while; an npm still at it after two minutes is stuck, and would
// hold the install, and the installers' lock with it.
constexpr std::chrono::milliseconds kCacheCleanLimit = 120s;

bool is_staging_name(std::string_view name) {
    for (std::string_view prefix : kStagingPrefixes) {
        if (name.starts_with(prefix)) return true;
    }
    return false;
}

ChildCommand npm_child(const CommandContext& context, const std::string& npm_path,
                       std::initializer_list<std::string> arguments) {
    ChildCommand npm = context.os.profile->tool_child("npm");
    npm.args(arguments);
    npm.env("PATH", npm_path);
    npm.stderr_setting = StreamSetting::Null;
    return npm;
}

void remove_conflicting_shims(const CommandContext& context, EventSink& window, std::string_view stage,
                              const fs::path& prefix) {
    const fs::path folder = context.os.profile->npm_bin_folder(prefix);
    for (std::string_view shim : kConflictingShims) {
        const fs::path path = folder / path_from_utf8(shim);
        if (!exists_no_follow(path)) continue;
        emit_log(window, stage, "Removing conflicting " + utf8_from_path(path));
        std::error_code ignored;
        fs::remove(path, ignored);  // a link goes as a link; a folder in its place stays
    }
}

}  // namespace

std::optional<fs::path> prefix_for_deletions(std::string_view npm_answer) {
    const std::string trimmed = trim_unicode(npm_answer);
    if (trimmed.empty() || trimmed.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    fs::path prefix = path_from_utf8(trimmed);
    std::error_code error;
    if (!prefix.is_absolute() || !fs::is_directory(prefix, error)) return std::nullopt;
    return prefix;
}

fs::path npm_global_modules(const fs::path& prefix) {
    fs::path lib = prefix / "lib" / "node_modules";
    std::error_code error;
    if (fs::exists(lib, error)) return lib;
    return prefix / "node_modules";
}

void clean_npm_staging_dirs(const fs::path& node_modules) {
    std::error_code error;
    fs::directory_iterator entries(node_modules, error);
    if (error) return;
    for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return;
        const fs::path& entry = it->path();
        if (!is_staging_name(utf8_from_path(entry.filename()))) continue;
        std::error_code ignored;
        if (fs::symlink_status(entry, ignored).type() == fs::file_type::directory)
            (void)remove_folder_tree(entry);
        else
            fs::remove(entry, ignored);
    }
}

void clean_up_before_retry(const CommandContext& context, EventSink& window, std::string_view stage,
                           std::string_view error_text, const std::string& npm_path,
                           const FolderRemover& remove) {
    emit_log(window, stage, "Cleaning up before retry...");
    auto answer = npm_prefix_answer(context, npm_path);
    if (!answer) emit_log(window, stage, answer.error() + ".");
    if (auto prefix = answer ? prefix_for_deletions(answer.value()) : std::nullopt) {
        const fs::path modules = npm_global_modules(*prefix);
        const std::string text = lower_case(error_text);
        if (text.find("enotempty") != std::string::npos) {
            emit_log(window, stage, "ENOTEMPTY detected — cleaning stale staging directories...");
            clean_npm_staging_dirs(modules);
        }
        if (text.find("eexist") != std::string::npos) {
            emit_log(window, stage, "EEXIST detected — removing conflicting files...");
            clean_npm_staging_dirs(modules);
            remove_conflicting_shims(context, window, stage, *prefix);
        }
        const fs::path leftover = modules / path_from_utf8(kPackageFolder);
        if (exists_no_follow(leftover)) {
            emit_log(window, stage, "Removing leftover " + utf8_from_path(leftover));
            (void)remove_folder_with_retries(
                leftover, kLeftoverRemovalAttempts,
                [&](int) { context.clock->sleep_for(context.limits.paused(kLeftoverRemovalPause)); }, remove);
        }
    }
    ChildCommand cache_clean = npm_child(context, npm_path, {"cache", "clean", "--force"});
    cache_clean.stdout_setting = StreamSetting::Null;
    auto cleaned = context.os.processes->capture(cache_clean, bounded_run_options(context, kCacheCleanLimit));
    if (cleaned && cleaned.value().timed_out)
        emit_log(window, stage, "npm cache clean --force " + timed_out_text(kCacheCleanLimit) + ".");
}

}  // namespace velmarinx
