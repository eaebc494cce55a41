#pragma once

#include "app/command_spec.hpp"

namespace velmarinx {

// `open_url` {url}: opens an http(s) address with a host (is_http_address) in the user's browser
// without waiting; any other address fails with "Disallowed URL scheme: {url}".
Outcome open_url(const CommandCall& call);

}  // namespace velmarinx
