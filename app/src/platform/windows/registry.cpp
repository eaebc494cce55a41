/*
 * Reads and writes single registry values, turning UTF-8 into the wide text of the API and back.
 * Reading text keeps a missing value apart from one that could not be read, while reading a number
 * folds both into none.
 */
#include "platform/windows/registry.hpp"

#include <vector>

#include "platform/windows/wide_text.hpp"

namespace velmarinx::windows {

RegistryText read_registry_text(HKEY root, const wchar_t* subkey, const wchar_t* name) {
    // RRF_NOEXPAND: the value as stored, references and all; writing it back keeps them.
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    // The size is asked for first and the data fetched second, and another program may write the
    // value in between. A value that grew starts a new round with a new size, four rounds at most.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD bytes = 0;
        LSTATUS status = RegGetValueW(root, subkey, name, flags, nullptr, nullptr, &bytes);
        if (status == ERROR_FILE_NOT_FOUND) return {RegistryText::State::Missing, {}, {}};
        if (status != ERROR_SUCCESS) return {RegistryText::State::Unreadable, {}, system_error_text(status)};
        // One spare character also keeps the buffer from being empty: a reported 10 bytes give 6
        // characters, and 12 bytes are offered.
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1);
        bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        status = RegGetValueW(root, subkey, name, flags, nullptr, buffer.data(), &bytes);
        if (status == ERROR_MORE_DATA) continue;  // it grew in between
        if (status == ERROR_FILE_NOT_FOUND) return {RegistryText::State::Missing, {}, {}};
        if (status != ERROR_SUCCESS) return {RegistryText::State::Unreadable, {}, system_error_text(status)};
        std::wstring_view text(buffer.data(), bytes / sizeof(wchar_t));
        // The byte count covers the terminating null, which must not end up in the text.
        while (!text.empty() && text.back() == L'\0')
            text.remove_suffix(1);
        return {RegistryText::State::Present, utf8_from_wide(text), {}};
    }
    return {RegistryText::State::Unreadable, {}, "the value kept changing while it was read"};
}

Result<void> write_registry_expandable_text(HKEY root, const wchar_t* subkey, const wchar_t* name,
                                            const std::string& value) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return Failure{system_error_text(status)};
    std::wstring wide = wide_from_utf8(value);
    // The size is in bytes and includes the terminating null, as the registry expects for strings:
    // "ab" is stored as 6 bytes.
    status = RegSetValueExW(key, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                            static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    // The key is closed before the status is looked at, so a failed write does not leak it.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return Failure{system_error_text(status)};
    return {};
}

std::optional<DWORD> read_registry_number(HKEY root, const wchar_t* subkey, const wchar_t* name) {
    DWORD value = 0;
    DWORD bytes = sizeof value;
    if (RegGetValueW(root, subkey, name, RRF_RT_REG_DWORD, nullptr, &value, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

}  // namespace velmarinx::windows
