/*
 * Refuses a process start whose command line or variable values are longer than Windows passes on
 * whole, checking the command line first and then the variables in order, so the first excess
 * found is the one reported.
 */
#include "platform/windows_pure/start_lengths.hpp"

namespace velmarinx::windows {

Result<void> check_start_lengths(std::size_t command_line_units, const std::vector<VariableLength>& set) {
    // 32766 units still pass; 32767 fail.
    if (command_line_units > kLongestCommandLine)
        return Failure{"command line too long for Windows: " + std::to_string(command_line_units) +
                       " characters, at most " + std::to_string(kLongestCommandLine)};
    for (const auto& variable : set) {
        if (variable.units > kLongestVariableValue)
            return Failure{"environment variable " + variable.name +
                           " too long for Windows: " + std::to_string(variable.units) +
                           " characters, at most " + std::to_string(kLongestVariableValue)};
    }
    return {};
}

}  // namespace velmarinx::windows
