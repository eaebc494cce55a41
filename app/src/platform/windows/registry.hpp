#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "support/result.hpp"

namespace velmarinx::windows {

// A string value of the registry as stored: REG_SZ or REG_EXPAND_SZ, %NAME% references left
// unexpanded, read through the wide API so every character survives.
struct RegistryText {
    enum class State { Missing, Present, Unreadable };
    State state = State::Missing;
    std::string value;  // UTF-8
    std::string error;  // why it is Unreadable
};
RegistryText read_registry_text(HKEY root, const wchar_t* subkey, const wchar_t* name);

// Writes `value` (UTF-8) as a REG_EXPAND_SZ value, creating the key when missing.
Result<void> write_registry_expandable_text(HKEY root, const wchar_t* subkey, const wchar_t* name,
                                            const std::string& value);

// A 32-bit value; none when missing or of another type.
std::optional<DWORD> read_registry_number(HKEY root, const wchar_t* subkey, const wchar_t* name);

}  // namespace velmarinx::windows
