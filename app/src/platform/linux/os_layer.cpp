/*
 * Assembles the Linux implementations into one OsLayer. The folders, browser and process runner
 * are built on the same shared environment, and the path store gets the very folders object the
 * layer holds.
 */
#include "platform/os_layer.hpp"

#include "platform/linux/child.hpp"
#include "platform/linux/curl_http_client.hpp"
#include "platform/linux/environment_file_path_store.hpp"
#include "platform/linux/xdg_folders.hpp"
#include "platform/linux/xdg_open_browser.hpp"
#include "platform/system_process_runner.hpp"

namespace velmarinx {

OsLayer make_os_layer(std::shared_ptr<Environment> environment, std::filesystem::path machine_path_source) {
    // Only an empty path is replaced; a caller's own file is used as given.
    if (machine_path_source.empty()) machine_path_source = "/etc/environment";
    OsLayer os;
    os.environment = environment;
    // Made before the path store, which takes it.
    auto folders = std::make_shared<XdgFolders>(environment);
    os.folders = folders;
    os.path_store = std::make_shared<EnvironmentFilePathStore>(folders, std::move(machine_path_source));
    os.browser =
        std::make_shared<XdgOpenBrowser>(environment, kHandOffLifetime, loopback_peer_is_ours, os.ports);
    os.processes = std::make_shared<SystemProcessRunner>(environment);
    return os;
}

OsLayer make_system_os_layer() {
    return make_os_layer(process_environment());
}

std::shared_ptr<const HttpClientFactory> make_system_http_client_factory(std::string extra_ca_file) {
    return make_curl_http_client_factory(std::move(extra_ca_file));
}

}  // namespace velmarinx
