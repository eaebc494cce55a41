/*
 * Finds the running program's folder through the /proc/self/exe link, or takes the working folder
 * if that fails.
 */
#include "platform/executable.hpp"

#include <system_error>

namespace velmarinx {

std::filesystem::path executable_dir() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path();
    return self.parent_path();
}

}  // namespace velmarinx
