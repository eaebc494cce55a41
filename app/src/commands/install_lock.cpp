/*
 * Makes holders of the returned lock take turns within this process.
 */
#include "commands/install_lock.hpp"

namespace velmarinx {

std::unique_lock<std::mutex> lock_install_operations() {
    static std::mutex operations;
    return std::unique_lock(operations);
}

}  // namespace velmarinx
