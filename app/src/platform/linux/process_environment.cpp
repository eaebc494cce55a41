/*
 * Copies the environment into a map, splitting each entry at its first "=", and reports names as
 * case-sensitive.
 */
#include <unistd.h>

#include "platform/environment.hpp"

namespace velmarinx {

std::map<std::string, std::string> read_process_environment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        auto eq = text.find('=');
        // Skips an entry with no "=" or an empty name; "A=b=c" passes and gives A the value "b=c".
        if (eq == std::string_view::npos || eq == 0) continue;
        // The first definition wins, as getenv would find it.
        variables.emplace(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
    }
    return variables;
}

bool environment_names_ignore_case() {
    return false;
}

}  // namespace velmarinx
