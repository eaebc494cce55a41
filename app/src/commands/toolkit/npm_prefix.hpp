#pragma once

#include <optional>
#include <string>

#include "app/context.hpp"
#include "support/result.hpp"

namespace velmarinx {

// npm's global prefix folder (its commands live in <prefix>/bin). Asked of npm ("npm config get
// prefix" on the current PATH, at most 3 seconds times the time scale; past that the whole child
// tree is ended) whenever the process-wide cache is empty, and cached once npm gives a usable
// answer: exit code 0, valid UTF-8, not empty after trimming, not beginning with "npm". The
// cache's lock is held only while the value is read or stored, never while npm runs.
std::optional<std::string> npm_global_prefix(const CommandContext& context);

// npm's answer to "npm config get prefix" run with PATH = `path`, trimmed, neither checked nor
// cached: for callers that judge it their own way. Empty when npm could not be run. An npm still
// running after 30 seconds (scaled) is ended with everything it started, and the answer is the
// failure "npm config get prefix timed out after 30s".
Result<std::string> npm_prefix_answer(const CommandContext& context, const std::string& path);

// Empties the cache, so the next npm_global_prefix asks npm again (after installing Node.js).
void reset_npm_prefix_cache();

}  // namespace velmarinx
