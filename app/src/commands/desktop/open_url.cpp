#include "commands/desktop/open_url.hpp"

#include <string_view>

#include "commands/toolkit/tools.hpp"

namespace velmarinx {

Outcome open_url(const CommandCall& call) {
    const std::string& url = call.args.text("url");
    // Exact, case-sensitive prefixes: nothing else may leave the window through here.
    std::string_view view(url);
    if (!view.starts_with("http://") && !view.starts_with("https://"))
        return Outcome::failure("Disallowed URL scheme: " + url);
    if (auto opened = open_in_browser(call.context, url); !opened) return Outcome::failure(opened.error());
    return Outcome::success(nullptr);
}

}  // namespace velmarinx
