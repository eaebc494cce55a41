#include "commands/maintenance/reset_installation.hpp"

#include "commands/maintenance/folder_cleanup.hpp"
#include "commands/maintenance/package_removal.hpp"
#include "commands/toolkit/install_lock.hpp"
#include "commands/toolkit/tools.hpp"
#include "platform/folder_removal.hpp"

namespace velmarinx {

Outcome reset_installation(const CommandCall& call) {
    const CommandContext& context = call.context;
    // It removes what uninstall removes, so it waits for an install the same way.
    auto operations = lock_install_operations(*context.os.folders);
    if (!operations) return Outcome::failure(operations.error());

    PackageRemoval removal = remove_velmarin_package(context);
    if (removal.kind == PackageRemoval::Kind::NotRun)
        return Outcome::failure("Failed to uninstall velmarin: " + removal.cause);
    // npm says so when the package was never there; the words are matched as npm writes them.
    if (removal.kind == PackageRemoval::Kind::Failed &&
        removal.error_output.find("not installed") == std::string::npos)
        return Outcome::failure("Failed to uninstall velmarin: " + removal.error_output);

    auto folder = velmarin_home_dir(context);
    if (!folder) return Outcome::failure(folder.error());
    // One removal: the reset fails at once on what it could not remove.
    if (folder_exists(folder.value())) {
        if (auto removed = remove_folder_tree(folder.value()); !removed)
            return Outcome::failure("Failed to remove config directory: " + removed.error());
    }
    return Outcome::success(nullptr);
}

}  // namespace velmarinx
