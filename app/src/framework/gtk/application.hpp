#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/app_context.hpp"
#include "app/command_request.hpp"

namespace velmarinx {

// Takes every call of a name without "plugin:"; false when it does not know the name.
using CommandHandler = std::function<bool(CommandRequest)>;

// Hands an address to the system's handler; the error text when that fails.
using UrlOpener = std::function<std::optional<std::string>(const std::string&)>;

// Builds the application from the context: initialises GTK, creates window `main`, serves the
// embedded front end to it and runs the main loop. When the window closes the process ends at
// once. Returns only when the application cannot be built or run, with the reason.
std::string run_application(AppContext context, CommandHandler handler, UrlOpener opener);

}  // namespace velmarinx
