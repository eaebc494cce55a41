#pragma once

#include <memory>
#include <string>

#include "framework/bridge_message.hpp"
#include "framework/command_handler.hpp"
#include "framework/command_request.hpp"
#include "framework/event_sink.hpp"
#include "framework/framework_commands.hpp"
#include "framework/permission_grant.hpp"

namespace velmarinx {

// What a window routes the page's calls to: the same for every web view once the transport has
// turned a message into a call and has checked that it comes from the app origin's page.
struct CallRoutes {
    const std::string& channel_secret;
    const PermissionGrant& grant;
    CallOrigin origin;
    CommandHandler& handler;
    FrameworkCommands& commands;
    // The window as the application's command bodies send events to it.
    std::shared_ptr<EventSink> events;
};

// Answers one call of the page exactly once, through `reply`: a call without the channel's
// secret is refused; the application's own commands go to its handler (not found when it does
// not know the name); the framework's commands run at once when the grant admits them.
void route_call(BridgeCall call, const std::shared_ptr<ReplyChannel>& reply, const CallRoutes& routes);

}  // namespace velmarinx
