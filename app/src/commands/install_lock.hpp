#pragma once

#include <mutex>

namespace velmarinx {

// Installs and uninstalls share folders, temporary files and the PATH; holding this lock for the
// whole operation makes a second one wait until the first has ended.
std::unique_lock<std::mutex> lock_install_operations();

}  // namespace velmarinx
