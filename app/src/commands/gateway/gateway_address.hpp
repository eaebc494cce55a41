#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/context.hpp"
#include "platform/port_holder.hpp"
#include "support/json.hpp"

namespace velmarinx {

// The gateway's base address on the IPv4 loopback address, as the dashboard is reached:
// "http://127.0.0.1:PORT" for the context's gateway port (kGatewayPort in production).
std::string gateway_base_url(const CommandContext& context);

// The dashboard address for Velmarin's configuration text: the base address, followed by
// "/#token=" and the token exactly as stored when the text is one JSON value (only JSON
// whitespace around it, valid UTF-8) holding a string at "gateway", "auth", "token". Anything
// else, no text included, gives the bare base address.
std::string dashboard_url_for(const std::string& base_url, const std::optional<std::string>& config_text);

// Who holds the gateway's port on the loopback addresses. The token goes only to a gateway of
// this user's: whatever another local user listens with on the port would read it from the
// address the browser is sent to.
PortHolder gateway_port_holder(const CommandContext& context);

// The dashboard address from velmarin.json in Velmarin's data folder, read anew at every call,
// when the port is held by us; the bare base address when nothing or another user's program
// listens there. Never fails and never writes; the token it may carry must not reach a log or an
// error text.
std::string dashboard_url(const CommandContext& context, PortHolder holder);

// The same, for the port's holder as it is now.
std::string dashboard_url(const CommandContext& context);

// The failure of a command that found something other than our gateway answering on its port.
std::string port_held_by_another_text(const CommandContext& context);

// Whether anything answers HTTP on the gateway's port, on 127.0.0.1 or on ::1: both GETs run at
// once, each within 2 s (scaled), through no proxy and following no redirect; any status counts.
bool probe_gateway(const CommandContext& context);

// Whether one GET to `url` gets any HTTP answer within 2 s (scaled), as the probe asks.
bool answers_http(const CommandContext& context, const std::string& url);

}  // namespace velmarinx
