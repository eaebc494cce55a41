#include "commands/maintenance/update_velmarin.hpp"

#include <chrono>

#include "commands/toolkit/bounded_tool_run.hpp"
#include "commands/toolkit/gateway_token.hpp"
#include "commands/toolkit/stored_paths.hpp"
#include "commands/toolkit/tool_version.hpp"
#include "commands/toolkit/tools.hpp"
#include "support/secret_masks.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

// Each may download the package; as long as an install's npm attempt may take.
constexpr std::chrono::milliseconds kUpdateLimit = 600s;
constexpr std::chrono::milliseconds kNpmInstallLimit = 600s;

}  // namespace

Outcome update_velmarin(const CommandCall& call) {
    const CommandContext& context = call.context;
    refresh_path_from_stored_paths(context);
    // Only whether it is there counts: the children below run Velmarin by name.
    if (auto found = find_tool(context, "velmarin"); !found) return Outcome::failure(found.error());

    auto update = run_tool_bounded(context, "velmarin", {"update"}, kUpdateLimit);
    if (!update) return Outcome::failure("Failed to update velmarin: " + update.error().text);
    if (update.value().timed_out)
        return Outcome::failure("Failed to update velmarin: " + timed_out_text(kUpdateLimit));

    if (!update.value().success()) {
        const std::string update_error = update.value().err_text();
        auto npm = run_tool_bounded(context, "npm", {"install", "-g", "velmarin@latest"}, kNpmInstallLimit);
        if (!npm) return Outcome::failure("Failed to update via npm: " + npm.error().text);
        if (npm.value().timed_out)
            return Outcome::failure("Failed to update via npm: " + timed_out_text(kNpmInstallLimit));
        // Velmarin and npm may quote the gateway's configuration, token and all.
        if (!npm.value().success())
            return Outcome::failure(
                without_token("Update failed: " + update_error + "\nnpm fallback: " + npm.value().err_text(),
                              gateway_token(context)));
    }
    return Outcome::success(Json(tool_version(context, "velmarin").value_or("unknown")));
}

}  // namespace velmarinx
