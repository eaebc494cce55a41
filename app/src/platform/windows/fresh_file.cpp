#include "platform/windows/fresh_file.hpp"

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/windows/wide_text.hpp"

namespace velmarinx::windows {
namespace {

// A name beside `file` that no other call of this process uses.
std::filesystem::path aside_name(const std::filesystem::path& file) {
    static std::atomic<unsigned long> counter{0};
    std::wstring name = file.native() + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(counter++) + L".deleted";
    return std::filesystem::path(name);
}

// Takes away whatever stands at `file`. A file another process still holds open (shared for
// deleting) keeps its name until it is closed, so it is first moved aside under a name of its own.
Result<void> take_away(const std::filesystem::path& file) {
    // A folder stays where it is, as deleting would leave it.
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return Failure{system_error_text(ERROR_ACCESS_DENIED)};
    const std::filesystem::path aside = aside_name(file);
    const std::filesystem::path* doomed = &file;
    if (MoveFileExW(file.c_str(), aside.c_str(), 0)) {
        doomed = &aside;
    } else if (DWORD error = GetLastError(); error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return {};
    }
    if (!DeleteFileW(doomed->c_str())) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return Failure{system_error_text(error)};
    }
    return {};
}

}  // namespace

Result<UniqueHandle> open_fresh_file(const std::filesystem::path& file) {
    if (auto taken = take_away(file); !taken) return Failure{taken.error()};
    // Shared for everything, as a log a running gateway keeps open must be: others read it, and a
    // later launch or an uninstall deletes it while the gateway still writes.
    UniqueHandle handle(CreateFileW(file.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return Failure{last_error_text()};
    return handle;
}

}  // namespace velmarinx::windows
