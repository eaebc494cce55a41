#include "platform/linux/fresh_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace velmarinx {

Result<UniqueFd> open_fresh_file(const std::filesystem::path& file) {
    // unlink never follows a link: it removes the link itself, or one name of a file.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return Failure{std::string(std::strerror(errno))};
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return Failure{std::string(std::strerror(errno))};
    return fd;
}

}  // namespace velmarinx
