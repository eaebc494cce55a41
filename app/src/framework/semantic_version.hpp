#pragma once

#include <string>

namespace velmarinx {

// The application's version as the framework reports it (and as WebDriver sessions see it).
struct SemanticVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    std::string text() const;
};

// Parses "MAJOR.MINOR.PATCH" (no pre-release or build part); throws when it does not parse.
SemanticVersion parse_semantic_version(const std::string& text);

}  // namespace velmarinx
