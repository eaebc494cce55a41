#include "app/browser_open.hpp"

#include "support/tokened_address.hpp"
#include "support/url_escaping.hpp"

namespace velmarinx {

Result<void> open_in_browser(const CommandContext& context, const std::string& url) {
    // The system hands the address to whatever program is registered for it, often on a command
    // line: a quote or a space in it would end the argument there.
    if (auto opened = context.os.browser->open(escape_outside_url_characters(url)); !opened)
        return Failure{"Failed to open browser: " + opened.error()};
    return {};
}

Result<void> open_guarding_token(const CommandContext& context, const std::string& url) {
    const auto port = fragment_carries_token(url) ? loopback_port_of(url) : std::nullopt;
    if (!port) return open_in_browser(context, url);
    // Without a table to ask, nothing on the port can be taken for ours.
    const PortHolder holder = context.os.ports ? context.os.ports->holder(*port) : PortHolder::Others;
    if (holder == PortHolder::Others) return Failure{port_held_by_another_text(*port)};
    return open_in_browser(context, holder == PortHolder::Us ? url : without_fragment(url));
}

}  // namespace velmarinx
