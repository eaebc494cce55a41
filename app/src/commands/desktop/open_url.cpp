#include "commands/desktop/open_url.hpp"

#include <string_view>

#include "app/browser_open.hpp"

namespace velmarinx {

namespace {

// The prefix is all that is judged: exact bytes, lower case, nothing trimmed. What follows it is
// made safe for the handler's command line by the opener's escaping.
bool begins_with_web_scheme(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

Outcome open_url(const CommandCall& call) {
    const std::string& url = call.args.text("url");
    if (!begins_with_web_scheme(url)) return Outcome::failure("Disallowed URL scheme: " + url);
    if (auto opened = open_guarding_token(call.context, url); !opened)
        return Outcome::failure(opened.error());
    return Outcome::success(nullptr);
}

}  // namespace velmarinx
