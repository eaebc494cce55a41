#pragma once

#include <cstddef>
#include <string_view>

namespace velmarinx {

// The command channel's per-run secret. Every frame of the window can post to the channel's
// handler, whatever its origin; only the bridge script, which runs in the top frame alone,
// holds the secret and sends it with every call, and a frame of another origin can read neither
// that script nor its variables. So a call without the secret comes from somewhere else.
// Its text is that many random bytes as hex digits, so it travels in a script and a JSON text
// without any escaping.
inline constexpr std::size_t kChannelSecretBytes = 32;

// Whether a call's key is the channel's secret. The comparison takes the same time wherever the
// two differ, so the page cannot guess the secret piece by piece; an empty secret admits nothing.
bool channel_key_matches(std::string_view secret, std::string_view key);

}  // namespace velmarinx
