#include "platform/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/unique_fd.hpp"

namespace velmarinx {

Result<void> write_whole_file(const std::filesystem::path& file, std::string_view content) {
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid()) return Failure{std::string(std::strerror(errno))};
    while (!content.empty()) {
        ssize_t written = ::write(fd.get(), content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return Failure{std::string(std::strerror(errno))};
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::close(fd.release()) != 0) return Failure{std::string(std::strerror(errno))};
    return {};
}

}  // namespace velmarinx
