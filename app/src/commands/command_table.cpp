/*
 * Ties each command name the page may call to the arguments it takes and the function that carries
 * it out. The table is built on the first request and shared by later ones, and callers get a
 * read-only view of it. A new command needs its handler's header included here and a row in the
 * table.
 */
#include "commands/command_table.hpp"

#include <string>

#include "commands/config/config_commands.hpp"
#include "commands/desktop/app_update.hpp"
#include "commands/desktop/export_logs.hpp"
#include "commands/desktop/open_url.hpp"
#include "commands/environment/environment.hpp"
#include "commands/environment/mirror.hpp"
#include "commands/gateway/gateway_commands.hpp"
#include "commands/install/node_install.hpp"
#include "commands/install/node_verification.hpp"
#include "commands/install/unfinished_install.hpp"
#include "commands/install/velmarin_install.hpp"
#include "commands/maintenance/reset_installation.hpp"
#include "commands/maintenance/uninstall.hpp"
#include "commands/maintenance/update_velmarin.hpp"

namespace velmarinx {
namespace {

// These three helpers pair an argument's key with its kind, which keeps each row below to one
// line.
constexpr ArgSpec text(std::string_view key) {
    return {key, ArgKind::Text};
}
constexpr ArgSpec flag(std::string_view key) {
    return {key, ArgKind::Bool};
}
constexpr ArgSpec texts(std::string_view key) {
    return {key, ArgKind::TextList};
}

// Each row gives the command's name, its arguments and its handler; empty braces mean that the
// command takes none. The names are plain strings, so the compiler does not notice when one is
// changed here and not in the page.
std::vector<CommandSpec> build_table() {
    return {
        {"open_url", {text("url")}, open_url},
        {"export_logs", {texts("logs")}, export_logs},
        {"check_environment", {text("checkId")}, check_environment},
        {"fetch_mirror_config", {}, fetch_mirror_config},
        {"test_mirror_latency", {text("url")}, test_mirror_latency},
        {"test_mirrors", {}, test_mirrors},
        {"check_app_update", {}, check_app_update},
        {"install_node", {text("mirror"), text("method")}, install_node},
        {"install_velmarin", {text("mirror")}, install_velmarin},
        {"unfinished_install", {}, unfinished_install},
        {"verify_node_npm", {}, verify_node_npm},
        {"update_velmarin", {}, update_velmarin},
        {"uninstall_components",
         {flag("uninstallVelmarin"), flag("uninstallNode"), flag("uninstallGit")},
         uninstall_components},
        {"reset_installation", {}, reset_installation},
        {"configure_api", {text("provider"), text("apiKey"), text("baseUrl"), text("model")}, configure_api},
        {"test_api_connection", {text("baseUrl"), text("apiKey"), text("model")}, test_api_connection},
        {"configure_feishu", {text("appId"), text("appSecret")}, configure_feishu},
        {"check_feishu_plugin", {}, check_feishu_plugin},
        {"install_feishu_plugin", {}, install_feishu_plugin},
        {"check_velmarin_status", {}, check_velmarin_status},
        {"launch_velmarin", {}, launch_velmarin},
        {"stop_velmarin_gateway", {}, stop_velmarin_gateway},
        {"restart_velmarin_gateway", {}, restart_velmarin_gateway},
        {"velmarin_dashboard", {}, velmarin_dashboard},
        {"velmarin_doctor", {}, velmarin_doctor},
        {"velmarin_health", {}, velmarin_health},
        {"repair_velmarin", {}, repair_velmarin},
    };
}

}  // namespace

std::span<const CommandSpec> command_table() {
    // Static, because the returned span only points into the vector: a plain local would be gone
    // on return. The language runs the initialisation once even when several threads make the
    // first call, and the vector is const, so the span stays valid afterwards.
    static const std::vector<CommandSpec> table = build_table();
    return table;
}

}  // namespace velmarinx
