#include <windows.h>

#include <random>

#include "platform/replace_file.hpp"
#include "platform/windows/unique_handle.hpp"
#include "platform/windows/wide_text.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// A fresh hidden name beside the file, not ending in the file's own suffix.
fs::path temporary_beside(const fs::path& path) {
    static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
    std::wstring name = L"." + path.filename().wstring().substr(0, 200) + L".";
    for (int i = 0; i < 10; ++i)
        name += kLetters[pick(random)];
    return path.parent_path() / name;
}

// Writes the whole content to a new file that no one else has; deletes it on any failure.
Result<void> write_new_file(const fs::path& file, std::string_view content) {
    windows::UniqueHandle handle(
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return Failure{windows::last_error_text()};
    std::string failure;
    while (failure.empty() && !content.empty()) {
        DWORD piece = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle.get(), content.data(), piece, &written, nullptr))
            failure = windows::last_error_text();
        content.remove_prefix(written);
    }
    // On disk before the name moves, so a crash leaves the old file or the whole new one.
    if (failure.empty() && !FlushFileBuffers(handle.get())) failure = windows::last_error_text();
    if (failure.empty() && !CloseHandle(handle.release())) failure = windows::last_error_text();
    if (failure.empty()) return {};
    handle.reset();
    DeleteFileW(file.c_str());
    return Failure{failure};
}

}  // namespace

// Windows keeps no permission bits: the new file takes the folder's access rules, as the old one
// did, so `mode` has nothing to add.
Result<void, ReplaceFailure> replace_file_in_steps(const fs::path& path, std::string_view content,
                                                   fs::perms /*mode*/) {
    auto write_failure = [](std::string text) {
        return Failure<ReplaceFailure>{ReplaceFailure{ReplaceStep::Write, std::move(text)}};
    };
    fs::path target = path;
    // A link is followed, so the link stays a link and the file it names is replaced.
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        fs::path link = fs::read_symlink(path, ec);
        if (ec) return write_failure(ec.message());
        target = link.is_absolute() ? link : path.parent_path() / link;
    }
    fs::path temporary;
    Result<void> written = Failure{"no temporary name was free"};
    for (int attempt = 0; attempt < 100 && !written; ++attempt) {
        temporary = temporary_beside(target);
        written = write_new_file(temporary, content);
        if (!written && GetLastError() != ERROR_FILE_EXISTS) return write_failure(written.error());
    }
    if (!written) return write_failure(written.error());
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::string failure = windows::last_error_text();
        DeleteFileW(temporary.c_str());
        return Failure<ReplaceFailure>{ReplaceFailure{ReplaceStep::Rename, failure}};
    }
    return {};
}

Result<void> replace_file(const fs::path& path, std::string_view content, fs::perms mode) {
    auto replaced = replace_file_in_steps(path, content, mode);
    if (!replaced) return Failure{replaced.error().text};
    return {};
}

}  // namespace velmarinx
