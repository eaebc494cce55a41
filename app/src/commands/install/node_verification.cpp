/*
 * Checks whether node and npm are available, in repeated rounds after an install and once on
 * request. Both ways refresh PATH from the stored paths before they query the tools. The check
 * after an install ends in an error text when its rounds run out, while the one on request reports
 * a missing tool as data in a successful outcome.
 */
#include "commands/install/node_verification.hpp"

#include <chrono>

#include "commands/install/install_events.hpp"
#include "commands/toolkit/stored_paths.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

constexpr int kVerifyAttempts = 5;
constexpr std::chrono::milliseconds kVerifyPause = 2s;

const char* ok_or_not_found(bool ok) {
    return ok ? "ok" : "not found";
}

Json version_json(const std::optional<std::string>& version) {
    return version ? Json(*version) : Json();
}

}  // namespace

Outcome verify_node_after_install(const CommandContext& context, EventSink& window, std::string_view stage) {
    emit_log(window, stage, "Verifying Node.js installation...");
    for (int attempt = 1; attempt <= kVerifyAttempts; ++attempt) {
        // Repeated in each round, so that a change to the stored paths between two rounds still
        // counts.
        refresh_path_from_stored_paths(context);
        bool node = query_tool_version(context, "node").available;
        // Asked even when node is missing, because the retry line names the state of both tools.
        bool npm = query_tool_version(context, "npm").available;
        if (node && npm) {
            emit_log(window, stage, "Node.js and npm verified successfully.");
            return Outcome::success(nullptr);
        }
        // The last round neither logs a retry nor waits: five rounds have at most four pauses, 8
        // seconds before scaling.
        if (attempt < kVerifyAttempts) {
            emit_log(window, stage,
                     "Verification attempt " + std::to_string(attempt) + "/5: node=" + ok_or_not_found(node) +
                         ", npm=" + ok_or_not_found(npm) + ". Retrying...");
            context.clock->sleep_for(context.limits.paused(kVerifyPause));
        }
    }
    return Outcome::failure(
        "Node.js or npm is not available after installation. Please restart the app and try again.");
}

Outcome verify_node_npm(const CommandCall& call) {
    refresh_path_from_stored_paths(call.context);
    ToolVersion node = query_tool_version(call.context, "node");
    ToolVersion npm = query_tool_version(call.context, "npm");
    Json status = Json::object();
    status["node_available"] = node.available;
    status["npm_available"] = npm.available;
    status["node_version"] = version_json(node.version);
    status["npm_version"] = version_json(npm.version);
    return Outcome::success(std::move(status));
}

}  // namespace velmarinx
