#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/context.hpp"
#include "commands/install/folder_retries.hpp"
#include "framework/event_sink.hpp"
#include "platform/folder_removal.hpp"

namespace velmarinx {

// Repairs what a failed global npm install of Velmarin typically leaves behind, before the next
// attempt: asks npm for its global prefix (on `npm_path`), removes the package's stale staging
// folders on ENOTEMPTY, those and the conflicting command shims on EEXIST, the leftover package
// folder in every case (three tries, 1.5 s apart), and cleans npm's cache. Logged on `stage`;
// nothing in it fails. Deletions happen only under a prefix that is one absolute line naming an
// existing folder, and never through a link.
void clean_up_before_retry(const CommandContext& context, EventSink& window, std::string_view stage,
                           std::string_view error_text, const std::string& npm_path,
                           const FolderRemover& remove = remove_folder_tree);

// Removes the entries of `node_modules` whose names begin with ".velmarin-" or ".velmarin~"
// (exactly, case included): npm's staging folders of the package. A link is removed as a link,
// whatever it points to. Never fails, sends nothing.
void clean_npm_staging_dirs(const std::filesystem::path& node_modules);

// npm's answer to "config get prefix" as a folder deletions may happen under: one line, after
// trimming, naming an existing folder by an absolute path. None for anything else.
std::optional<std::filesystem::path> prefix_for_deletions(std::string_view npm_answer);

// npm's global node_modules folder under `prefix`: prefix/lib/node_modules where it exists, else
// prefix/node_modules.
std::filesystem::path npm_global_modules(const std::filesystem::path& prefix);

}  // namespace velmarinx
