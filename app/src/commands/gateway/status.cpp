#include <future>
#include <system_error>

#include "commands/gateway/gateway_address.hpp"
#include "commands/gateway/gateway_commands.hpp"
#include "commands/toolkit/stored_paths.hpp"
#include "commands/toolkit/tools.hpp"
#include "commands/toolkit/velmarin_cli.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

// Each npm query is given up after this long; its child is left to end by itself.
constexpr std::chrono::milliseconds kNpmQueryLimit = 5s;

ProcessResult<RunResult> run_npm(const CommandContext& context, const std::vector<std::string>& words) {
    ChildCommand command = bare_tool_command(context, "npm");
    command.args(words);
    RunOptions options;
    options.time_limit = context.limits.scaled(kNpmQueryLimit);
    options.on_timeout = OnTimeout::LeaveRunning;
    // A version or a listing is small; an npm printing without end must not fill the memory.
    options.kept_output_bytes = kKeptOutputLimit;
    return context.os.processes->capture(command, options);
}

// "dependencies" / "velmarin" / "version" of npm's listing, whatever its exit code.
Json installed_version(const CommandContext& context) {
    auto run = run_npm(context, {"list", "-g", "velmarin", "--depth=0", "--json"});
    if (!run || run.value().timed_out) return nullptr;
    Json listing = Json::parse(run.value().out, nullptr, /*allow_exceptions=*/false);
    const Json* version = member_at(listing, {"dependencies", "velmarin", "version"});
    return version != nullptr && version->is_string() ? *version : Json(nullptr);
}

Json newest_version(const CommandContext& context) {
    auto run = run_npm(context, {"view", "velmarin", "version"});
    if (!run || run.value().timed_out || !run.value().success()) return nullptr;
    std::string version = trim_unicode(run.value().out_text());
    return version.empty() ? Json(nullptr) : Json(version);
}

}  // namespace

Outcome check_velmarin_status(const CommandCall& call) {
    const CommandContext& context = call.context;
    refresh_path_from_stored_paths(context);
    const bool installed = find_tool(context, "velmarin").ok();
    // Only the IPv4 address: the dashboard is opened there. Another user's program answering on
    // the port is not Velmarin's gateway, and gets no token.
    const bool answered = answers_http(context, gateway_base_url(context));
    const PortHolder holder = gateway_port_holder(context);
    const bool running = answered && holder != PortHolder::Others;

    // The two npm queries run side by side; both are awaited.
    Json current = nullptr;
    Json latest = nullptr;
    std::future<Json> listing;
    if (installed) {
        try {
            listing = std::async(std::launch::async, [&] { return installed_version(context); });
        } catch (const std::system_error&) {
            current = installed_version(context);
        }
    }
    latest = newest_version(context);
    if (listing.valid()) current = listing.get();

    Json status = Json::object();
    status["installed"] = installed;
    status["running"] = running;
    status["current_version"] = current;
    status["latest_version"] = latest;
    status["needs_update"] = current.is_string() && latest.is_string() && current != latest;
    status["gateway_url"] = dashboard_url(context, holder);
    return Outcome::success(std::move(status));
}

}  // namespace velmarinx
