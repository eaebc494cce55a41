#include "commands/config/config_commands.hpp"
#include "commands/gateway/velmarin_cli.hpp"
#include "commands/toolkit/tools.hpp"

namespace velmarinx {
namespace {

constexpr std::string_view kFeishuPlugin = "@velmarin/feishu";

}  // namespace

Outcome configure_feishu(const CommandCall& call) {
    const CommandContext& context = call.context;
    // The PATH the program has, not refreshed: Velmarin is looked for where it was at start.
    if (auto found = find_tool(context, "velmarin"); !found) return Outcome::failure(found.error());
    // Velmarin's output never reaches the failure text: it may echo the secret.
    if (!succeeded(
            run_velmarin(context, {"config", "set", "channels.feishu.appId", call.args.text("appId")})))
        return Outcome::failure("Failed to set Feishu appId");
    if (!succeeded(run_velmarin(context,
                                {"config", "set", "channels.feishu.appSecret", call.args.text("appSecret")})))
        return Outcome::failure("Failed to set Feishu appSecret");
    return Outcome::success(nullptr);
}

Outcome check_feishu_plugin(const CommandCall& call) {
    const CommandContext& context = call.context;
    if (auto found = find_velmarin(context); !found) return Outcome::failure(found.error());
    auto listed = run_velmarin(context, {"plugins", "list"});
    if (!listed) return Outcome::failure("Failed to list plugins: " + listed.error().text);
    // Only what the list printed counts: a list that fails and prints nothing means "not installed".
    return Outcome::success(listed.value().out_text().find(kFeishuPlugin) != std::string::npos);
}

Outcome install_feishu_plugin(const CommandCall& call) {
    const CommandContext& context = call.context;
    if (auto found = find_velmarin(context); !found) return Outcome::failure(found.error());
    auto installed = run_velmarin(context, {"plugins", "install", std::string(kFeishuPlugin)});
    if (!installed) return Outcome::failure("Failed to install Feishu plugin: " + installed.error().text);
    if (!installed.value().success())
        return Outcome::failure("Install failed: " + error_or_output(installed.value()));
    return Outcome::success(installed.value().out_text());
}

}  // namespace velmarinx
