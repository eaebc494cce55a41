/*
 * Has npm uninstall the global package and sorts the run into three outcomes, each carrying only
 * the text that belongs to it.
 */
#include "commands/maintenance/package_removal.hpp"

#include "commands/toolkit/bounded_tool_run.hpp"

namespace velmarinx {

PackageRemoval remove_velmarin_package(const CommandContext& context) {
    auto run = run_tool_bounded(context, "npm", {"uninstall", "-g", "velmarin"}, kPackageRemovalLimit);
    if (!run) return {PackageRemoval::Kind::NotRun, run.error().text, {}};
    // Tested before success, so a run cut off at the limit counts as NotRun.
    if (run.value().timed_out)
        return {PackageRemoval::Kind::NotRun, timed_out_text(kPackageRemovalLimit), {}};
    if (run.value().success()) return {PackageRemoval::Kind::Removed, {}, {}};
    return {PackageRemoval::Kind::Failed, {}, run.value().err_text()};
}

}  // namespace velmarinx
