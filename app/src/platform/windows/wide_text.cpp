/*
 * Converts text between UTF-8 and the system's wide characters, and turns system error codes into
 * UTF-8 messages. Both conversions call the system twice, first for the length and then for the
 * text.
 */
#include "platform/windows/wide_text.hpp"

#include "support/text.hpp"

namespace velmarinx::windows {

std::wstring wide_from_utf8(std::string_view text) {
    // The system call rejects a length of zero, so empty text is answered here.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string utf8_from_wide(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string system_error_text(DWORD code) {
    wchar_t* message = nullptr;
    // The system allocates the message, hence the LocalFree below. Inserts such as %1 stay as they
    // are because no arguments are passed.
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text;
    if (length != 0 && message != nullptr)
        text = trim_unicode(utf8_from_wide(std::wstring_view(message, length)));
    if (message != nullptr) LocalFree(message);
    // Code 5 without a message becomes "system error 5".
    if (text.empty()) text = "system error " + std::to_string(code);
    return text;
}

std::string last_error_text() {
    return system_error_text(GetLastError());
}

}  // namespace velmarinx::windows
