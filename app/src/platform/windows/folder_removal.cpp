#include <windows.h>

#include <string>

#include "platform/folder_removal.hpp"
#include "platform/windows/wide_text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

// Deeper trees are left alone rather than recursing without end.
constexpr int kMaxDepth = 256;

bool gone(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The extended form lets a tree deeper than MAX_PATH (a package folder's nesting) be removed.
std::wstring extended(const std::filesystem::path& folder) {
    std::wstring text = folder.lexically_normal().make_preferred().wstring();
    if (text.size() >= 3 && text[1] == L':' && text[2] == L'\\') return L"\\\\?\\" + text;
    if (text.rfind(L"\\\\", 0) == 0 && text.rfind(L"\\\\?\\", 0) != 0)
        return L"\\\\?\\UNC\\" + text.substr(2);
    return text;
}

// Keeps the first cause met; later steps still run.
class Removal {
  public:
    Result<void> result() const {
        if (first_.empty()) return {};
        return Failure{first_};
    }

    void remove_entry(const std::wstring& path, DWORD attributes, int depth) {
        const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // A junction or a link is removed as the link itself, never entered; its attributes are
        // left as they are, so that nothing reaches what it points at.
        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // A read-only entry refuses deletion until the mark is taken off.
        if (!link && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
            (void)SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        if (folder && !link) empty_folder(path, depth);
        BOOL removed = folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
        if (!removed) note(path);
    }

  private:
    void note(const std::wstring& path) {
        DWORD error = GetLastError();
        if (gone(error) || !first_.empty()) return;
        first_ = windows::utf8_from_wide(path) + ": " + windows::system_error_text(error);
    }

    void empty_folder(const std::wstring& path, int depth) {
        if (depth > kMaxDepth) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            note(path);
            return;
        }
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) {
            note(path);
            return;
        }
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            remove_entry(path + L"\\" + name, found.dwFileAttributes, depth + 1);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }

    std::string first_;
};

}  // namespace

Result<void> remove_tree_natively(const std::filesystem::path& folder) {
    const std::wstring path = extended(folder);
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (gone(error)) return {};
        return Failure{utf8_from_path(folder) + ": " + windows::system_error_text(error)};
    }
    Removal removal;
    removal.remove_entry(path, attributes, 0);
    return removal.result();
}

}  // namespace velmarinx
