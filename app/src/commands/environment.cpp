/*
 * Runs one environment check, picked by its id, and answers what it found as JSON. Each branch
 * gathers only the facts its own check needs, from the system, the tool versions or the network,
 * and leaves the verdict to the matching check function.
 */
#include "commands/environment.hpp"

#include <chrono>

#include "commands/environment_checks.hpp"
#include "commands/mirror_lists.hpp"
#include "commands/tool_versions.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

// Scaled by the context's limits before use, so this is the unscaled value.
constexpr std::chrono::milliseconds kNetworkCheckLimit = 5s;

// Without a source of tool versions each tool reads as having no version, just as if none had been
// found.
std::optional<std::string> probe(const CommandContext& context, const std::string& tool) {
    if (!context.tool_versions) return std::nullopt;
    return context.tool_versions->version_of(tool);
}

}  // namespace

Outcome check_environment(const CommandCall& call) {
    const CommandContext& context = call.context;
    const std::string& id = call.args.text("checkId");
    if (id == "os") return Outcome::value(to_json(check_os(context.system_info->os_version())));
    if (id == "node") return Outcome::value(to_json(check_node(probe(context, "node"))));
    if (id == "npm") {
        // One after the other: both always run.
        auto npm = probe(context, "npm");
        auto pnpm = probe(context, "pnpm");
        return Outcome::value(to_json(check_npm(npm, pnpm)));
    }
    if (id == "git") return Outcome::value(to_json(check_git(probe(context, "git"))));
    if (id == "disk") return Outcome::value(to_json(check_disk(context.system_info->disks())));
    if (id == "network") {
        // An unconfigured site becomes an empty address, which is still handed to the check.
        const NamedAddress* site = context.endpoints.speed_test_site(kNetworkCheckSite);
        NetworkCheck network = check_network(*context.http, *context.clock, site ? site->url : std::string(),
                                             context.limits.scaled(kNetworkCheckLimit));
        if (!network.result) return Outcome::error(network.error);
        return Outcome::value(to_json(*network.result));
    }
    // Ids are compared exactly, so "OS" ends up here too.
    return Outcome::error("Unknown check id: " + id);
}

}  // namespace velmarinx
