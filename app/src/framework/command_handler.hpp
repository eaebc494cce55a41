#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/command_request.hpp"

namespace velmarinx {

// What the framework needs from the application it hosts. The application implements it and
// hands it to run_application; the framework calls it on its main thread only.
class CommandHandler {
  public:
    virtual ~CommandHandler() = default;

    // Takes one call of the application's own commands (a name without "plugin:") and answers it
    // later, from any thread, through the request's reply. False when the name is not one of its
    // commands: the request is then dropped unanswered and the framework rejects the call with
    // command_not_found.
    virtual bool dispatch(CommandRequest request) = 0;

    // Hands an address the page may open to the system's handler; the error text when that fails.
    virtual std::optional<std::string> open_url(const std::string& url) = 0;

    // The window has been closed, which ends the application: this ends the process, while the
    // window is still being torn down, and does not return to the framework.
    [[noreturn]] virtual void window_closed() = 0;
};

// The text a call is rejected with when it does not come from the application's own page: the
// top-level page is of another origin, or the caller is not the page's bridge script.
inline constexpr std::string_view kChannelRefusal =
    "The command channel answers only the application's own pages";

// The text a call is rejected with when the handler does not know its name.
std::string command_not_found(std::string_view name);

}  // namespace velmarinx
