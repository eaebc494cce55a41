#include "app/dispatch.hpp"

#include <string>
#include <system_error>
#include <utility>

#include "app/browser_open.hpp"
#include "app/command_task.hpp"
#include "platform/process_exit.hpp"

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
    // The page may hold on to a dashboard address long after the gateway that took it has gone.
    if (auto opened = open_guarding_token(*context_, url); !opened) return opened.error();
    return std::nullopt;
}

void Dispatcher::window_closed() {
    exit_process_now(0);
}

}  // namespace velmarinx
