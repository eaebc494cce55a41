/*
 * Checks the caller's secret first, then lets admit_command choose between the application's
 * handler, the framework's commands and a refusal. A framework command is answered before
 * route_call returns, while an application command takes a share of the reply along and may answer
 * later.
 */
#include "framework/call_routing.hpp"

#include <utility>

#include "framework/channel_secret.hpp"

namespace velmarinx {

void route_call(BridgeCall call, const std::shared_ptr<ReplyChannel>& reply, const CallRoutes& routes) {
    // Any frame of the page, whatever its origin, may reach the transport; only the top frame's
    // bridge script sends the secret.
    if (!channel_key_matches(routes.channel_secret, call.key)) {
        reply->fail(std::string(kChannelRefusal));
        return;
    }
    switch (admit_command(routes.grant, call.name, routes.origin)) {
        case Admission::Application: {
            // The name is copied, not moved, because the not-found text below still needs it after
            // the request has been given away.
            CommandRequest request{call.name, std::move(call.args), routes.events, reply};
            if (!routes.handler.dispatch(std::move(request))) reply->fail(command_not_found(call.name));
            return;
        }
        case Admission::Admitted: {
            Outcome outcome = routes.commands.call(call.name, call.args);
            if (outcome.ok())
                reply->succeed(outcome.value().dump(-1, ' ', false, Json::error_handler_t::replace));
            else
                reply->fail(outcome.error());
            return;
        }
        case Admission::Refused:
            reply->fail(command_refused(call.name));
            return;
    }
}

}  // namespace velmarinx
