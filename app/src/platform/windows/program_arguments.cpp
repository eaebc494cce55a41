/*
 * Rebuilds the argument list as UTF-8 from the process's wide command line, which keeps characters
 * that the narrow argv may have lost; argv serves only when the system cannot split that line.
 */
#include "platform/program_arguments.hpp"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <memory>

#include "platform/windows/wide_text.hpp"

namespace velmarinx {

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    // CommandLineToArgvW returns a single block, so one LocalFree releases the whole array.
    std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count),
                                                       &LocalFree);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(windows::utf8_from_wide(wide.get()[i]));
    return arguments;
}

}  // namespace velmarinx
