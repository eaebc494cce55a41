#include <chrono>

#include "commands/config/config_commands.hpp"
#include "commands/toolkit/tools.hpp"
#include "commands/toolkit/velmarin_cli.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kFeishuPlugin = "@velmarin/feishu";
// Storing a setting and listing the plugins take a moment; a child still running past this is stuck.
constexpr std::chrono::milliseconds kFeishuStepLimit = 30s;
// The plugin comes from npm: as long as an install's npm attempt may take.
constexpr std::chrono::milliseconds kPluginInstallLimit = 600s;

// Stores one Feishu setting; the failure text names the setting, never its value: Velmarin's
// output may echo the secret, and never reaches it.
Result<void> set_feishu_setting(const CommandContext& context, const std::string& key,
                                const std::string& value) {
    auto run = run_velmarin(context, {"config", "set", "channels.feishu." + key, value}, kFeishuStepLimit);
    const std::string failed = "Failed to set Feishu " + key;
    if (timed_out(run)) return Failure{failed + ": " + velmarin_timed_out("config set", kFeishuStepLimit)};
    if (!succeeded(run)) return Failure{failed};
    return {};
}

}  // namespace

Outcome configure_feishu(const CommandCall& call) {
    const CommandContext& context = call.context;
    // The PATH the program has, not refreshed: Velmarin is looked for where it was at start.
    if (auto found = find_tool(context, "velmarin"); !found) return Outcome::failure(found.error());
    if (auto set = set_feishu_setting(context, "appId", call.args.text("appId")); !set)
        return Outcome::failure(set.error());
    if (auto set = set_feishu_setting(context, "appSecret", call.args.text("appSecret")); !set)
        return Outcome::failure(set.error());
    return Outcome::success(nullptr);
}

Outcome check_feishu_plugin(const CommandCall& call) {
    const CommandContext& context = call.context;
    if (auto found = find_velmarin(context); !found) return Outcome::failure(found.error());
    auto listed = run_velmarin(context, {"plugins", "list"}, kFeishuStepLimit);
    if (!listed) return Outcome::failure("Failed to list plugins: " + listed.error().text);
    if (timed_out(listed)) return Outcome::failure(velmarin_timed_out("plugins list", kFeishuStepLimit));
    // Only what the list printed counts: a list that fails and prints nothing means "not installed".
    return Outcome::success(listed.value().out_text().find(kFeishuPlugin) != std::string::npos);
}

Outcome install_feishu_plugin(const CommandCall& call) {
    const CommandContext& context = call.context;
    if (auto found = find_velmarin(context); !found) return Outcome::failure(found.error());
    auto installed =
        run_velmarin(context, {"plugins", "install", std::string(kFeishuPlugin)}, kPluginInstallLimit);
    if (!installed) return Outcome::failure("Failed to install Feishu plugin: " + installed.error().text);
    if (timed_out(installed))
        return Outcome::failure(velmarin_timed_out("plugins install", kPluginInstallLimit));
    if (!installed.value().success())
        return Outcome::failure("Install failed: " + error_or_output(installed.value()));
    return Outcome::success(installed.value().out_text());
}

}  // namespace velmarinx
