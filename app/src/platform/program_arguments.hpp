#pragma once

#include <string>
#include <vector>

namespace velmarinx {

// This program's command-line arguments as UTF-8, the program's name first. On Windows they are
// read from the wide command line: `argv` there holds them in the ANSI code page, in which a
// Chinese character is already lost as "?".
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace velmarinx
