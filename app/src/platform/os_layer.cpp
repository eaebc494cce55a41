/*
 * Builds the system's layer around one environment: the folders and the browser share it, and the
 * Path store uses the same folders object. Profile and ports keep the defaults OsLayer gives them.
 */
#include "platform/os_layer.hpp"

namespace velmarinx {

OsLayer make_os_layer(std::shared_ptr<Environment> environment,
                      std::filesystem::path machine_environment_file) {
    OsLayer os;
    os.environment = environment;
    auto folders = std::make_shared<SystemFolders>(environment);
    os.folders = folders;
    os.path_store = std::make_shared<EnvironmentFilePathStore>(folders, std::move(machine_environment_file));
    os.browser = std::make_shared<XdgOpenBrowser>(environment);
    return os;
}

OsLayer make_system_os_layer() {
    return make_os_layer(process_environment());
}

}  // namespace velmarinx
