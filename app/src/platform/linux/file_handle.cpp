#include "platform/file_handle.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/linux/fresh_file.hpp"

namespace velmarinx {

Result<FileHandle> create_fresh_file(const std::filesystem::path& file) {
    auto opened = open_fresh_file(file);
    if (!opened) return Failure{opened.error()};
    // The descriptor is close-on-exec, so a child started meanwhile does not keep the file open.
    FileHandle handle(::fdopen(opened.value().get(), "wb"));
    if (!handle) return Failure{std::string(std::strerror(errno))};
    opened.value().release();  // the handle closes it now
    return handle;
}

}  // namespace velmarinx
