#include "commands/gateway/gateway_address.hpp"

#include <chrono>
#include <future>
#include <system_error>

#include "commands/toolkit/config_file.hpp"
#include "commands/toolkit/gateway_token.hpp"
#include "commands/toolkit/tools.hpp"
#include "support/json.hpp"
#include "support/text.hpp"
#include "support/tokened_address.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kProbeTimeout = 2s;

std::shared_ptr<const HttpClient> probe_client(const CommandContext& context) {
    // A loopback probe: no proxy (the client never sends loopback requests through one) and no
    // redirect followed, since any answer already says the gateway is up.
    auto made = context.http->create(ClientOptions()
                                         .with_timeout(context.limits.scaled(kProbeTimeout))
                                         .with_redirects(RedirectPolicy::none()));
    return made.value_or(nullptr);
}

bool answered(const HttpClient& client, const std::string& url) {
    return fetch_head(client, HttpRequest::get(url)).head.has_value();
}

}  // namespace

std::string gateway_base_url(const CommandContext& context) {
    return "http://127.0.0.1:" + std::to_string(context.gateway_port);
}

std::string dashboard_url_for(const std::string& base_url, const std::optional<std::string>& config_text) {
    auto token = gateway_token_in(config_text);
    return token ? base_url + "/#token=" + *token : base_url;
}

PortHolder gateway_port_holder(const CommandContext& context) {
    // Without a table to ask, nothing on the port can be taken for ours.
    if (!context.os.ports) return PortHolder::Others;
    return context.os.ports->holder(context.gateway_port);
}

std::string dashboard_url(const CommandContext& context, PortHolder holder) {
    const std::string base = gateway_base_url(context);
    if (holder != PortHolder::Us) return base;
    return dashboard_url_for(base, velmarin_config_bytes(context));
}

std::string dashboard_url(const CommandContext& context) {
    return dashboard_url(context, gateway_port_holder(context));
}

std::string port_held_by_another_text(const CommandContext& context) {
    return port_held_by_another_text(context.gateway_port);
}

bool probe_gateway(const CommandContext& context) {
    auto client = probe_client(context);
    if (!client) return false;
    const std::string ipv4 = gateway_base_url(context);
    const std::string ipv6 = "http://[::1]:" + std::to_string(context.gateway_port);
    // Both requests run to their end, whichever answers first.
    std::future<bool> other;
    try {
        other = std::async(std::launch::async, [&] { return answered(*client, ipv6); });
    } catch (const std::system_error&) {
        // No thread to spare: one after the other, still within about twice the limit.
        bool first = answered(*client, ipv4);
        return answered(*client, ipv6) || first;
    }
    bool first = answered(*client, ipv4);
    return other.get() || first;
}

bool answers_http(const CommandContext& context, const std::string& url) {
    auto client = probe_client(context);
    return client && answered(*client, url);
}

}  // namespace velmarinx
