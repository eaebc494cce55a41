#include <windows.h>

#include "platform/environment.hpp"
#include "platform/windows/wide_text.hpp"

namespace velmarinx {

std::map<std::string, std::string> read_process_environment() {
    std::map<std::string, std::string> variables;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return variables;
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        std::wstring_view text(entry);
        // Entries such as "=C:=C:\folder" are the shell's current folders per drive, not variables.
        auto eq = text.find(L'=');
        if (eq == std::wstring_view::npos || eq == 0) continue;
        // Windows names compare without regard to case, and the program asks for them in upper
        // case ("PATH", "LOCALAPPDATA"), so they are kept that way; a child sees the same values.
        std::wstring name(text.substr(0, eq));
        CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
        variables.emplace(windows::utf8_from_wide(name), windows::utf8_from_wide(text.substr(eq + 1)));
    }
    FreeEnvironmentStringsW(block);
    return variables;
}

}  // namespace velmarinx
