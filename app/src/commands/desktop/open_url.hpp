#pragma once

#include "app/command_spec.hpp"

namespace velmarinx {

// `open_url` {url}: opens an address that begins with exactly "http://" or "https://" in the user's
// browser without waiting; any other address fails with "Disallowed URL scheme: {url}".
Outcome open_url(const CommandCall& call);

}  // namespace velmarinx
