/*
 * Builds the search path by asking the platform profile for candidate folders, keeping those that
 * exist and putting the current PATH behind them. A tool in a well-known folder is therefore found
 * before one of the same name on the PATH.
 */
#include "commands/toolkit/augmented_path.hpp"

#include <system_error>

#include "commands/toolkit/npm_prefix.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {

std::vector<std::string> existing_dirs(const std::vector<std::filesystem::path>& candidates) {
    std::vector<std::string> existing;
    for (const auto& candidate : candidates) {
        // With an error code, a folder that cannot be examined counts as absent instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::exists(candidate, ec)) existing.push_back(utf8_from_path(candidate));
    }
    return existing;
}

std::optional<std::filesystem::path> portable_programs_dir(const CommandContext& context) {
    auto data = context.os.folders->data_dir();
    if (!data) return std::nullopt;
    return *data / "Programs";
}

std::string augmented_path(const CommandContext& context) {
    const Environment& environment = *context.os.environment;
    std::string current = environment.path();
    // A PATH that is not valid UTF-8 is dropped whole.
    if (!is_valid_utf8(current)) current.clear();
    // The npm prefix is passed as a callback, so it is looked up only if the profile asks.
    ToolFolderSources sources{environment, context.os.folders->home(), context.os.folders->data_dir(),
                              [&] { return npm_global_prefix(context); }};
    std::vector<std::filesystem::path> candidates = context.os.profile->tool_folders(sources);

    std::vector<std::string> elements = existing_dirs(candidates);
    elements.push_back(current);
    return join(elements, std::string(1, context.os.profile->path_list_separator()));
}

}  // namespace velmarinx
