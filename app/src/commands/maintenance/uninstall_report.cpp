/*
 * Turns the two lists into one text without changing them, so it can be asked for at any time.
 */
#include "commands/maintenance/uninstall_report.hpp"

#include "support/text.hpp"

namespace velmarinx {

std::string UninstallReport::text() const {
    if (results.empty() && warnings.empty()) return "Nothing to uninstall.";
    std::string text = join(results, "\n");
    if (!warnings.empty()) text += "\n\nWarnings:\n" + join(warnings, "\n");
    return text;
}

}  // namespace velmarinx
