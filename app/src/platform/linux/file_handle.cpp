#include "platform/file_handle.hpp"

#include <cerrno>
#include <cstring>
#include <string>

namespace velmarinx {

Result<FileHandle> create_file_for_writing(const std::filesystem::path& file) {
    // "e": close-on-exec, so a child started meanwhile does not keep the file open.
    FileHandle handle(std::fopen(file.c_str(), "wbe"));
    if (!handle) return Failure{std::string(std::strerror(errno))};
    return handle;
}

}  // namespace velmarinx
