#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/result.hpp"

namespace velmarinx::windows {

// The longest command line a child receives whole: 32,767 UTF-16 units with its terminating NUL.
inline constexpr std::size_t kLongestCommandLine = 32766;
// The longest value of an environment variable a child reads whole, in UTF-16 units.
inline constexpr std::size_t kLongestVariableValue = 32767;

// A variable the start sets, with the length of its value in UTF-16 units.
struct VariableLength {
    std::string name;
    std::size_t units = 0;
};

// Whether a child with a command line of `command_line_units` UTF-16 units and the variables
// `set` gets them whole. Not every Windows refuses a longer one: some cut it to the limit, and
// the child then runs on a piece of its argument or setting as if it were all of it. Fails with
// "command line too long for Windows: N characters, at most 32766" or "environment variable NAME
// too long for Windows: N characters, at most 32767" (the value itself is never named: it may be
// a secret).
Result<void> check_start_lengths(std::size_t command_line_units, const std::vector<VariableLength>& set);

}  // namespace velmarinx::windows
