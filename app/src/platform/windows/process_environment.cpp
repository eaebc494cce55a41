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
        // Kept in their own spelling ("Path", "SystemRoot"): the environment compares names
        // without regard to case, and a child gets them as the system gave them.
        variables.emplace(windows::utf8_from_wide(text.substr(0, eq)),
                          windows::utf8_from_wide(text.substr(eq + 1)));
    }
    FreeEnvironmentStringsW(block);
    return variables;
}

bool environment_names_ignore_case() {
    return true;
}

}  // namespace velmarinx
