/*
 * Finds the user's folders, preferring environment variables over what the system reports. Each
 * lookup first goes through absolute_variable, which treats an unusable value like an unset one,
 * so the fallback applies to both. Only private_temp_dir touches the disk: it creates its folder
 * and then inspects it before returning the path.
 */
#include "platform/windows/windows_folders.hpp"

// windows.h first: the shell headers below build on its declarations.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/windows/wide_text.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
    wchar_t* folder = nullptr;
    std::optional<std::filesystem::path> result;
    // With DONT_VERIFY the path is returned even if the folder does not exist, so callers cannot
    // assume it does.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &folder)) && folder != nullptr)
        result = std::filesystem::path(folder);
    // Needed after a failed call too; a null pointer is accepted.
    CoTaskMemFree(folder);
    return result;
}

}  // namespace

WindowsFolders::WindowsFolders(std::shared_ptr<const Environment> environment)
    : environment_(std::move(environment)) {}

std::optional<std::filesystem::path> WindowsFolders::absolute_variable(const char* name) const {
    auto value = environment_->get(name);
    if (!value || value->empty() || !is_valid_utf8(*value)) return std::nullopt;
    std::filesystem::path folder = path_from_utf8(*value);
    if (!folder.is_absolute()) return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> WindowsFolders::home() const {
    if (auto folder = absolute_variable("USERPROFILE")) return folder;
    return known_folder(FOLDERID_Profile);
}

std::optional<std::filesystem::path> WindowsFolders::data_dir() const {
    if (auto folder = absolute_variable("LOCALAPPDATA")) return folder;
    // Where Windows puts it inside the profile, the same folder the installers fall back to.
    auto profile = home();
    if (!profile) return std::nullopt;
    // With USERPROFILE set to D:\Test and no usable LOCALAPPDATA, this gives
    // D:\Test\AppData\Local.
    return *profile / L"AppData" / L"Local";
}

std::optional<std::filesystem::path> WindowsFolders::config_dir() const {
    if (auto folder = absolute_variable("APPDATA")) return folder;
    return known_folder(FOLDERID_RoamingAppData);
}

Result<std::filesystem::path> WindowsFolders::private_temp_dir() const {
    std::optional<std::filesystem::path> base = absolute_variable("TEMP");
    if (!base) base = absolute_variable("TMP");
    if (!base) {
        wchar_t buffer[MAX_PATH + 1];
        DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
        // On success the length excludes the terminator; a larger value is the size the buffer
        // would have needed.
        if (length == 0 || length > MAX_PATH)
            return Failure{"cannot find the temporary folder: " + windows::last_error_text()};
        base = std::filesystem::path(std::wstring(buffer, length));
    }
    std::filesystem::path folder = *base / L"velmarinx";
    // An existing entry is accepted so later calls can reuse the folder, but it may be a file,
    // which the attributes below reveal. Only the last level is created, so a missing base folder
    // ends in a Failure.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return Failure{"cannot create " + utf8_from_path(folder) + ": " + windows::last_error_text()};
    // Only a real folder is used: a link or junction planted under the name could lead elsewhere.
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Failure{"cannot inspect " + utf8_from_path(folder) + ": " + windows::last_error_text()};
    // The attributes describe a link itself, not its target, so the reparse bit shows here.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return Failure{utf8_from_path(folder) + " is not a folder of its own"};
    return folder;
}

}  // namespace velmarinx
