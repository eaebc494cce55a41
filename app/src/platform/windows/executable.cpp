/*
 * Finds the folder of the running program, falling back to the current directory when Windows
 * gives no name.
 */
#include <windows.h>

#include <string>

#include "platform/executable.hpp"

namespace velmarinx {

std::filesystem::path executable_dir() {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::filesystem::current_path();
        // A length equal to the buffer's size means the name was cut, so the buffer doubles and
        // the call repeats.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace velmarinx
