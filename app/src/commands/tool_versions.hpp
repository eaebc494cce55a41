#pragma once

#include <optional>
#include <string>

namespace velmarinx {

// Asks an installed tool for its version: "TOOL --version" found on the augmented search path,
// waited for without a time limit.
class ToolVersionProbe {
  public:
    virtual ~ToolVersionProbe() = default;
    // The standard output, trimmed, when the tool started, exited with 0 and printed something;
    // none otherwise.
    virtual std::optional<std::string> version_of(const std::string& tool) const = 0;
};

}  // namespace velmarinx
