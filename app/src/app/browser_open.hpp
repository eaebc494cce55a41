#pragma once

#include <cstdint>
#include <string>

#include "app/context.hpp"
#include "platform/port_holder.hpp"
#include "support/result.hpp"

namespace velmarinx {

// Hands `url`, with what an address may not hold as it is percent-encoded
// (escape_outside_url_characters), as one argument to the user's default browser without
// waiting for it; "Failed to open browser: {cause}" when it cannot be handed over.
Result<void> open_in_browser(const CommandContext& context, const std::string& url);

// Hands `url` to the browser as open_in_browser does, except an address whose fragment carries a
// token and whose host is a loopback address: the token reaches whoever listens on that port, so
// such an address goes out only while this user's own listener holds the port. Another user's
// listener there fails it with port_held_by_another_text; with nothing listening it goes without
// its fragment. The page's opener and the open_url command both hand addresses over through here.
Result<void> open_guarding_token(const CommandContext& context, const std::string& url);

}  // namespace velmarinx
