#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/replace_file.hpp"
#include "support/result.hpp"

namespace velmarinx {

// The system calls of a replacement that can fail once its temporary file exists. Each answers as
// the system call of the same name does (-1 and errno on failure). replace_file uses these as they
// are; a test puts its own in front to make one fail and look at what is left.
class ReplaceFileCalls {
  public:
    virtual ~ReplaceFileCalls() = default;

    virtual ssize_t write(int fd, const void* data, std::size_t size);
    // Used for the temporary file and, after the rename, for its folder.
    virtual int fsync(int fd);
    virtual int renameat(int folder, const char* from, const char* to);
};

// replace_file with its system calls made through `calls`.
Result<void> replace_file(const std::filesystem::path& path, std::string_view content,
                          std::filesystem::perms mode, ReplaceFileCalls& calls);
Result<void, ReplaceFailure> replace_file_in_steps(const std::filesystem::path& path,
                                                   std::string_view content, std::filesystem::perms mode,
                                                   ReplaceFileCalls& calls);

}  // namespace velmarinx
