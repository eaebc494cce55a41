#pragma once

#include <memory>

#include "platform/browser.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_store.hpp"

namespace velmarinx {

// The operating system as command bodies reach it. Production fills it with the real layer;
// tests put fakes or temporary folders in its place. Children are started with the free
// functions of platform/process.hpp on `*environment`.
struct OsLayer {
    std::shared_ptr<Environment> environment;
    std::shared_ptr<const KnownFolders> folders;
    std::shared_ptr<PathStore> path_store;
    std::shared_ptr<const BrowserOpener> browser;
};

// The real layer of this machine, over the process's environment.
OsLayer make_system_os_layer();

// The real layer over the given environment (tests: temporary HOME and XDG folders), with the
// machine's Path read from `machine_environment_file`.
OsLayer make_os_layer(std::shared_ptr<Environment> environment,
                      std::filesystem::path machine_environment_file = "/etc/environment");

}  // namespace velmarinx
