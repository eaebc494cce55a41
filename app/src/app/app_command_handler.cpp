/*
 * Forwards framework callbacks, reporting a browser failure as text and success as no value.
 */
#include "app/app_command_handler.hpp"

#include <utility>

#include "platform/process_exit.hpp"

namespace velmarinx {

// The pointer is copied into context_ before it is moved into dispatcher_. That follows the
// fields' declaration order, and swapping them would leave context_ null.
AppCommandHandler::AppCommandHandler(std::shared_ptr<const CommandContext> context,
                                     std::span<const CommandSpec> table)
    : context_(context), dispatcher_(std::move(context), table) {}

bool AppCommandHandler::dispatch(CommandRequest request) {
    return dispatcher_.dispatch_command(std::move(request));
}

std::optional<std::string> AppCommandHandler::open_url(const std::string& url) {
    if (auto opened = context_->os.browser->open(url); !opened) return "Failed to open browser: " + opened.error();
    return std::nullopt;
}

void AppCommandHandler::window_closed() {
    exit_process_now(0);
}

}  // namespace velmarinx
