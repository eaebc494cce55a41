/*
 * Assembles the Windows implementations of the platform services into one bundle for the rest of
 * the program. The folders and the process runner are given the same environment object that the
 * bundle exposes, so a caller that supplies its own environment steers all three; the path store
 * and the browser are built without it.
 */
#include "platform/os_layer.hpp"

#include "platform/system_process_runner.hpp"
#include "platform/windows/child.hpp"
#include "platform/windows/registry_path_store.hpp"
#include "platform/windows/shell_browser.hpp"
#include "platform/windows/windows_folders.hpp"
#include "platform/windows/winhttp_client.hpp"

namespace velmarinx {

// The machine's Path lives in the registry on Windows; `machine_path_source` names no file here.
OsLayer make_os_layer(std::shared_ptr<Environment> environment,
                      std::filesystem::path /*machine_path_source*/) {
    OsLayer os;
    os.environment = environment;
    os.folders = std::make_shared<WindowsFolders>(environment);
    os.path_store = std::make_shared<RegistryPathStore>();
    os.browser = std::make_shared<ShellBrowser>();
    os.processes = std::make_shared<SystemProcessRunner>(environment);
    return os;
}

OsLayer make_system_os_layer() {
    return make_os_layer(process_environment());
}

std::shared_ptr<const HttpClientFactory> make_system_http_client_factory(std::string extra_ca_file) {
    return make_winhttp_client_factory(std::move(extra_ca_file));
}

}  // namespace velmarinx
