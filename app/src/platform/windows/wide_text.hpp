#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace velmarinx::windows {

// The system's wide-character API and our UTF-8 text meet here. Invalid input on either side
// becomes U+FFFD rather than an error: these texts are names and messages, not data.
std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);

// The system's message for an error code, on one line.
std::string system_error_text(DWORD code);

// system_error_text of GetLastError(), read before anything else can change it.
std::string last_error_text();

}  // namespace velmarinx::windows
