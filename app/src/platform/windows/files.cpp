/*
 * Reads, writes and copies files through Win32 handles, handing failures back as results. Both
 * writers and the copy send their bytes through write_all, and then close the output handle
 * themselves so that an error at closing is reported too. The two functions that make a fresh file
 * delete it again if a later step fails, while write_whole_file replaces what is there and leaves
 * a partly written file after a failed write.
 */
#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/files.hpp"
#include "platform/windows/fresh_file.hpp"
#include "platform/windows/unique_handle.hpp"
#include "platform/windows/wide_text.hpp"

namespace velmarinx {
namespace {

// Writes all of `bytes` (WriteFile takes at most a DWORD's worth at once); 0, else the error.
DWORD write_all(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), piece, &written, nullptr)) return GetLastError();
        // WriteFile may take fewer bytes than offered; the next round goes on from the first
        // unwritten one.
        bytes.remove_prefix(written);
    }
    return 0;
}

}  // namespace

// A missing file is a success holding no value, so callers can tell it from an empty file and from
// a failure. Content over the limit is no failure either: it comes back as max_bytes + 1 bytes,
// cut there, and the caller has to check the size.
Result<std::optional<std::string>> read_regular_file(const std::filesystem::path& file, std::size_t max_bytes,
                                                     LinkAtName link) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::optional<std::string>();
        return Failure{windows::system_error_text(error)};
    }
    const bool refuse_link = link == LinkAtName::Refuse;
    const std::string a_link = "a link, not a regular file";
    if (refuse_link && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return Failure{a_link};
    // Checked before opening because CreateFileW, without backup semantics, reports a folder as
    // access denied.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Failure{windows::system_error_text(ERROR_DIRECTORY)};
    // Opened as the link itself where links are refused: one put there since the look above is
    // seen on the handle, not followed.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (refuse_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    windows::UniqueHandle handle(CreateFileW(file.c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, flags, nullptr));
    if (!handle.valid()) return Failure{windows::last_error_text()};
    // A name can also open a device or a pipe, such as NUL, where reading might block or never
    // end.
    if (GetFileType(handle.get()) != FILE_TYPE_DISK) return Failure{std::string("not a regular file")};
    if (refuse_link) {
        BY_HANDLE_FILE_INFORMATION opened{};
        if (!GetFileInformationByHandle(handle.get(), &opened)) return Failure{windows::last_error_text()};
        if (opened.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return Failure{a_link};
        if (opened.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return Failure{windows::system_error_text(ERROR_DIRECTORY)};
    }
    std::string bytes;
    char buffer[64 * 1024];
    while (bytes.size() <= max_bytes) {
        // Asks for one byte past the limit at most: with max_bytes 10 the first read wants 11, and
        // getting all 11 ends the loop.
        const DWORD wanted =
            static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, max_bytes + 1 - bytes.size()));
        DWORD read = 0;
        if (!ReadFile(handle.get(), buffer, wanted, &read, nullptr))
            return Failure{windows::last_error_text()};
        if (read == 0) break;
        bytes.append(buffer, read);
    }
    return std::optional<std::string>(std::move(bytes));
}

Result<void> write_whole_file(const std::filesystem::path& file, std::string_view content) {
    // CREATE_ALWAYS empties an existing file at once, so its old content is gone even if the write
    // then fails. Others may read the file meanwhile, but not open it for writing.
    windows::UniqueHandle handle(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return Failure{windows::last_error_text()};
    if (DWORD error = write_all(handle.get(), content)) return Failure{windows::system_error_text(error)};
    if (!CloseHandle(handle.release())) return Failure{windows::last_error_text()};
    return {};
}

Result<void> write_fresh_file(const std::filesystem::path& file, std::string_view content) {
    auto opened = windows::open_fresh_file(file);
    if (!opened) return Failure{opened.error()};
    // The error code arrives as an argument, taken before the close and the delete can change the
    // thread's last error. The handle goes first, since an open handle can keep the name from
    // being deleted.
    auto failed = [&](DWORD error) -> Result<void> {
        opened.value() = windows::UniqueHandle();
        DeleteFileW(file.c_str());
        return Failure{windows::system_error_text(error)};
    };
    if (DWORD error = write_all(opened.value().get(), content)) return failed(error);
    if (!CloseHandle(opened.value().release())) return failed(GetLastError());
    return {};
}

Result<void> copy_to_fresh_file(const std::filesystem::path& source, const std::filesystem::path& target) {
    // The source is opened before the target is made, so a missing source leaves no empty target
    // behind. Sharing only reads keeps others from opening it for writing during the copy.
    windows::UniqueHandle from(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!from.valid()) return Failure{windows::last_error_text()};
    auto to = windows::open_fresh_file(target);
    // Returns without the cleanup below: a file this call did not create must not be deleted.
    if (!to) return Failure{to.error()};
    auto failed = [&](DWORD error) -> Result<void> {
        to.value() = windows::UniqueHandle();
        DeleteFileW(target.c_str());
        return Failure{windows::system_error_text(error)};
    };
    char buffer[64 * 1024];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(from.get(), buffer, sizeof buffer, &read, nullptr)) return failed(GetLastError());
        // A successful read of zero bytes marks the end of the file.
        if (read == 0) break;
        if (DWORD error = write_all(to.value().get(), std::string_view(buffer, read))) return failed(error);
    }
    if (!CloseHandle(to.value().release())) return failed(GetLastError());
    return {};
}

}  // namespace velmarinx
