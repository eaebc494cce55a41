#pragma once

#include <string_view>

namespace velmarinx {

// Writes `line` and a line feed to the process's standard error in one piece, so that the lines of
// commands running at the same time never interleave. The program has no console: the line is
// seen only where standard error is redirected.
void write_warning_line(std::string_view line);

}  // namespace velmarinx
