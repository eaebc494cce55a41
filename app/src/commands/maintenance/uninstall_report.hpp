#pragma once

#include <string>
#include <vector>

namespace velmarinx {

// What an uninstall did, one line per step, and what went wrong, in the order the steps ran.
struct UninstallReport {
    std::vector<std::string> results;
    std::vector<std::string> warnings;

    // The results joined by line feeds, then, when there are warnings, a blank line, "Warnings:"
    // and the warnings joined by line feeds; "Nothing to uninstall." when both are empty.
    std::string text() const;
};

}  // namespace velmarinx
