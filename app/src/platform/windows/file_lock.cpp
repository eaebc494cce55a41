#include <windows.h>

#include "platform/file_lock.hpp"
#include "platform/windows/unique_handle.hpp"
#include "platform/windows/wide_text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {

// A LockFileEx lock belongs to the handle: closing it (or this process's end) releases it. The
// handle is not inheritable, so a child still running after its parent let go does not keep the
// lock held.
struct FileLock::Held {
    windows::UniqueHandle file;
};

FileLock::FileLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

Result<FileLock> lock_file(const std::filesystem::path& file) {
    // FILE_FLAG_OPEN_REPARSE_POINT: a link planted at the name is opened itself, not followed.
    windows::UniqueHandle handle(CreateFileW(
        file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid())
        return Failure{"cannot open " + utf8_from_path(file) + ": " + windows::last_error_text()};
    OVERLAPPED whole_file{};
    if (!LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file))
        return Failure{"cannot lock " + utf8_from_path(file) + ": " + windows::last_error_text()};
    return FileLock(std::make_unique<FileLock::Held>(FileLock::Held{std::move(handle)}));
}

}  // namespace velmarinx
