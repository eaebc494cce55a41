/*
 * Guards installs with one function-local static mutex, shared by all callers in this process.
 */
#include "commands/toolkit/install_lock.hpp"

namespace velmarinx {

Result<AllCopiesLock> lock_install_operations(const KnownFolders& folders) {
    static std::mutex operations;
    return lock_all_copies(std::unique_lock(operations), folders, "install.lock");
}

}  // namespace velmarinx
