#include "platform/windows/fresh_file.hpp"

#include <windows.h>

#include "platform/windows/wide_text.hpp"

namespace velmarinx::windows {

Result<UniqueHandle> open_fresh_file(const std::filesystem::path& file) {
    if (!DeleteFileW(file.c_str())) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return Failure{system_error_text(error)};
    }
    // Shared for everything, as a log a running gateway keeps open must be: others read it, and a
    // later launch or an uninstall deletes it while the gateway still writes.
    UniqueHandle handle(CreateFileW(file.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return Failure{last_error_text()};
    return handle;
}

}  // namespace velmarinx::windows
