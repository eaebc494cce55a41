#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/browser.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_store.hpp"
#include "platform/platform_profile.hpp"
#include "platform/port_holder.hpp"
#include "platform/process.hpp"
#include "platform/system_info.hpp"
#include "support/http_client.hpp"

namespace velmarinx {

// The operating system as command bodies reach it. Production fills it with the real layer;
// tests put fakes or temporary folders in its place.
struct OsLayer {
    std::shared_ptr<Environment> environment;
    std::shared_ptr<const KnownFolders> folders;
    std::shared_ptr<PathStore> path_store;
    std::shared_ptr<const BrowserOpener> browser;
    // Starts every child a command runs, with `environment`'s variables.
    std::shared_ptr<const ProcessRunner> processes;
    std::shared_ptr<const PlatformProfile> profile = system_platform_profile();
    // Who holds a loopback port: the system's own table, read-only, unless a test stands in
    // another user's listener.
    std::shared_ptr<const PortOwnership> ports = make_system_port_ownership();
};

// The real layer of this machine, over the process's environment.
OsLayer make_system_os_layer();

// The real layer over the given environment (tests: temporary HOME and XDG folders), with the
// machine's Path read from `machine_path_source` where the system keeps it in a file (Linux:
// /etc/environment when empty).
OsLayer make_os_layer(std::shared_ptr<Environment> environment,
                      std::filesystem::path machine_path_source = {});

// The system's HTTP clients. TLS peers are checked against the system's certificate store and,
// when `extra_ca_file` names a PEM file, against the certificates in it as well. Requests to
// loopback hosts never go through a proxy.
std::shared_ptr<const HttpClientFactory> make_system_http_client_factory(std::string extra_ca_file = {});

}  // namespace velmarinx
