#include "app/dispatch.hpp"

#include <string>
#include <system_error>
#include <utility>

#include "app/command_task.hpp"
#include "platform/process_exit.hpp"
#include "support/url_escaping.hpp"

namespace velmarinx {

Dispatcher::Dispatcher(std::shared_ptr<const CommandContext> context, std::span<const CommandSpec> table)
    : context_(std::move(context)), table_(table) {}

bool Dispatcher::dispatch(CommandRequest request) {
    const CommandSpec* spec = find_command(table_, request.name);
    if (spec == nullptr) return false;

    // The reply is kept aside so the call can still be answered if no thread can be started.
    std::shared_ptr<ReplyChannel> reply = request.reply;
    try {
        threads_.run([spec, context = context_, request = std::move(request)]() mutable {
            run_command_task(*spec, *context, std::move(request));
        });
    } catch (const std::system_error& e) {
        if (reply) reply->fail(std::string("Internal error: could not start the command: ") + e.what());
    }
    return true;
}

std::optional<std::string> Dispatcher::open_url(const std::string& url) {
    // As the commands hand addresses over: nothing in it may end the handler's argument.
    if (auto opened = context_->os.browser->open(escape_outside_url_characters(url)); !opened)
        return "Failed to open browser: " + opened.error();
    return std::nullopt;
}

void Dispatcher::window_closed() {
    exit_process_now(0);
}

}  // namespace velmarinx
