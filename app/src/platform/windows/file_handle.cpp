#include "platform/file_handle.hpp"

#include <cerrno>
#include <cstring>
#include <string>

namespace velmarinx {

Result<FileHandle> create_file_for_writing(const std::filesystem::path& file) {
    // "N": not inherited, so a child started meanwhile does not keep the file open.
    FileHandle handle(_wfopen(file.c_str(), L"wbN"));
    if (!handle) return Failure{std::string(std::strerror(errno))};
    return handle;
}

}  // namespace velmarinx
