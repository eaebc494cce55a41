#include "commands/desktop/open_url.hpp"

#include "app/browser_open.hpp"
#include "support/web_address.hpp"

namespace velmarinx {

Outcome open_url(const CommandCall& call) {
    const std::string& url = call.args.text("url");
    // Nothing but a web address may leave the window through here.
    if (!is_http_address(url)) return Outcome::failure("Disallowed URL scheme: " + url);
    if (auto opened = open_guarding_token(call.context, url); !opened)
        return Outcome::failure(opened.error());
    return Outcome::success(nullptr);
}

}  // namespace velmarinx
