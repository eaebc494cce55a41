#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/path_lists.hpp"

namespace velmarinx::windows {

// The value in the output of "reg query KEY /v NAME", taken raw: the first line holding "REG_"
// decides; the text after its first "REG_EXPAND_SZ", else after its first "REG_SZ", trimmed.
// None when no line holds "REG_" or the deciding line is of another type (REG_DWORD...).
std::optional<std::string> reg_query_value(std::string_view output);

// reg_query_value with %NAME% references expanded through `lookup` (which should compare names
// without regard to case, as Windows does); none also when the value is empty.
std::optional<std::string> parse_reg_path_value(std::string_view output, const VariableLookup& lookup);

}  // namespace velmarinx::windows
