#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace velmarinx::windows {

// The command line CreateProcess gets for a child: the program text in double quotes, then each
// argument after one space, written so the standard Windows argument parsing gives it back
// unchanged: quoted when empty or holding a space or tab, a double quote as \", the backslashes
// right before a double quote (or before the closing quote) doubled, other backslashes as they
// are. Fails with "nul byte found in provided data" for a NUL anywhere, and
// "program path has embedded quote" for a double quote in the program text.
Result<std::string> command_line(std::string_view program, const std::vector<std::string>& arguments);

}  // namespace velmarinx::windows
