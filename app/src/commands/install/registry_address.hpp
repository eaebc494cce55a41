#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace velmarinx {

// The npm registry address of a chosen mirror: the mirror with every trailing "/" removed. Only an
// http or https address with a host and without white space or control characters is taken (it
// reaches npm as one argument all the same); anything else fails with the reason shown to the user.
Result<std::string> npm_registry_address(std::string_view mirror);

}  // namespace velmarinx
