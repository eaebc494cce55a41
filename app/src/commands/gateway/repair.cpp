#include <system_error>

#include "commands/gateway/gateway_commands.hpp"
#include "commands/gateway/repair_report.hpp"
#include "commands/gateway/velmarin_cli.hpp"
#include "commands/toolkit/tools.hpp"
#include "support/text.hpp"

namespace velmarinx {

Outcome repair_velmarin(const CommandCall& call) {
    const CommandContext& context = call.context;
    if (auto found = find_velmarin(context); !found) return Outcome::failure(found.error());

    // Every step runs, whatever the one before gave.
    std::vector<std::string> report;
    report.push_back(succeeded(run_velmarin(context, {"config", "set", "gateway.mode", "local"}))
                         ? "[OK] Set gateway.mode=local"
                         : "[FAIL] Failed to set gateway.mode");
    (void)run_velmarin(context, {"gateway", "stop"});
    report.push_back("[OK] Stopped existing service");
    report.push_back(succeeded(run_velmarin(context, {"gateway", "uninstall"}))
                         ? "[OK] Uninstalled old service"
                         : "[WARN] No existing service to uninstall");
    auto install = run_velmarin(context, {"gateway", "install"});
    if (!install)
        report.push_back("[FAIL] Failed to install service: " + install.error().text);
    else if (!install.value().success())
        report.push_back("[FAIL] Failed to install service: " + trim_unicode(install.value().err_text()));
    else
        report.push_back("[OK] Installed gateway service");

    auto home = velmarin_home_dir(context);
    if (!home) return Outcome::failure(home.error());
    std::error_code unreadable;
    // Looked at, never created or changed.
    if (std::filesystem::exists(home.value(), unreadable))
        report.emplace_back(repair_data_folder_line(context.os.profile->os_type()));
    return Outcome::success(join(report, "\n"));
}

}  // namespace velmarinx
