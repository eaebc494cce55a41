/*
 * Answers one environment check by its id: it collects the facts from the system, the tools or the
 * network and passes them to a check function that forms the verdict. The platform profile
 * supplies the system's type name and its primary disk. A bad finding is still a successful
 * command whose result carries the status; failure is kept for checks that could not be run and
 * for unknown ids.
 */
#include "commands/environment/environment.hpp"

#include <chrono>

#include "app/mirror_lists.hpp"
#include "commands/environment/environment_checks.hpp"
#include "commands/toolkit/tool_version.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kNetworkCheckLimit = 5s;

}  // namespace

Outcome check_environment(const CommandCall& call) {
    const CommandContext& context = call.context;
    const std::string& id = call.args.text("checkId");
    const PlatformProfile& platform = *context.os.profile;
    if (id == "os")
        return Outcome::success(Json(check_os(context.system_info->os_version(), platform.os_type())));
    if (id == "node") return Outcome::success(Json(check_node(tool_version(context, "node"))));
    if (id == "npm") {
        // One after the other: both always run.
        auto npm = tool_version(context, "npm");
        auto pnpm = tool_version(context, "pnpm");
        return Outcome::success(Json(check_npm(npm, pnpm)));
    }
    if (id == "git") return Outcome::success(Json(check_git(tool_version(context, "git"))));
    // The primary disk is passed twice: first to narrow what is looked up, then to pick from the
    // disks found.
    if (id == "disk")
        return Outcome::success(Json(check_disk(disks_to_check(*context.system_info, platform.primary_disk()),
                                                platform.primary_disk())));
    if (id == "network") {
        const NamedAddress* site = context.endpoints.speed_test_site(kNetworkCheckSite);
        NetworkCheck network = check_network(*context.http, *context.clock, site ? site->url : std::string(),
                                             context.limits.scaled(kNetworkCheckLimit));
        // Empty only when no HTTP client could be made; a timeout or refused connection comes back
        // as a result with status "failed".
        if (!network.result) return Outcome::failure(network.error);
        return Outcome::success(Json(*network.result));
    }
    return Outcome::failure("Unknown check id: " + id);
}

}  // namespace velmarinx
