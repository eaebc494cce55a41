#pragma once

#include <optional>
#include <string>

namespace velmarinx {

// Hands an address to the desktop's handler ("xdg-open URL"): a direct child, no shell, the
// address one argument. Not waited for, but reaped when it ends. Returns the system's error
// text when the child cannot be started.
std::optional<std::string> launch_url_handler(const std::string& url);

}  // namespace velmarinx
