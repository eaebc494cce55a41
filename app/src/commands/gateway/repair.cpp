#include <chrono>
#include <system_error>

#include "commands/gateway/gateway_commands.hpp"
#include "commands/gateway/repair_report.hpp"
#include "commands/toolkit/tools.hpp"
#include "commands/toolkit/velmarin_cli.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

// Settings and the service's stop and removal take seconds; installing the service a little
// more. A step still running past its limit is stuck: it is ended, and the repair goes on.
constexpr std::chrono::milliseconds kStepLimit = 30s;
constexpr std::chrono::milliseconds kServiceInstallLimit = 60s;

// One step of the repair; `subcommand` names it in the line of a step that ran out of time.
struct RepairStep {
    std::string subcommand;
    ProcessResult<RunResult> run;
    std::chrono::milliseconds limit;

    std::string timed_out_line() const { return "[FAIL] " + velmarin_timed_out(subcommand, limit); }
};

RepairStep run_step(const CommandContext& context, std::string subcommand, std::vector<std::string> words,
                    std::chrono::milliseconds limit = kStepLimit) {
    auto run = run_velmarin(context, words, limit);
    return {std::move(subcommand), std::move(run), limit};
}

}  // namespace

Outcome repair_velmarin(const CommandCall& call) {
    const CommandContext& context = call.context;
    if (auto found = find_velmarin(context); !found) return Outcome::failure(found.error());

    // Every step runs, whatever the one before gave.
    std::vector<std::string> report;
    RepairStep mode = run_step(context, "config set", {"config", "set", "gateway.mode", "local"});
    report.push_back(timed_out(mode.run)   ? mode.timed_out_line()
                     : succeeded(mode.run) ? "[OK] Set gateway.mode=local"
                                           : "[FAIL] Failed to set gateway.mode");
    RepairStep stop = run_step(context, "gateway stop", {"gateway", "stop"});
    report.push_back(timed_out(stop.run) ? stop.timed_out_line() : "[OK] Stopped existing service");
    RepairStep uninstall = run_step(context, "gateway uninstall", {"gateway", "uninstall"});
    report.push_back(timed_out(uninstall.run)   ? uninstall.timed_out_line()
                     : succeeded(uninstall.run) ? "[OK] Uninstalled old service"
                                                : "[WARN] No existing service to uninstall");
    RepairStep install = run_step(context, "gateway install", {"gateway", "install"}, kServiceInstallLimit);
    if (!install.run)
        report.push_back("[FAIL] Failed to install service: " + install.run.error().text);
    else if (timed_out(install.run))
        report.push_back(install.timed_out_line());
    else if (!install.run.value().success())
        report.push_back("[FAIL] Failed to install service: " + trim_unicode(install.run.value().err_text()));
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
