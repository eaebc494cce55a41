#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmarinx {

// Secrets (API keys, app secrets, the gateway's access token, a registry's password) blanked out
// of the texts that reach the screen, a log or an error: a child or a server may quote what it was
// given.

// The shortest secret masked in a text: a shorter one would match ordinary words and letters of
// them, and garble the text without hiding anything.
inline constexpr std::size_t kShortestMaskedSecret = 8;

// Whether a text is the start of a longer one cut off at a limit: a secret the cut went through
// leaves a piece of itself at the text's end, which is masked as the whole secret is.
enum class TextCut { None, AtEnd };

// `text` with every occurrence of `secret` replaced by `mask`, and, for a text cut at its end, the
// longest start of `secret` the text ends with; occurrences that overlap are masked as one.
// Unchanged for a secret shorter than kShortestMaskedSecret bytes.
std::string mask_secret(std::string text, std::string_view secret, std::string_view mask,
                        TextCut cut = TextCut::None);

// What stands in a text for the gateway's access token, as the page masks it.
inline constexpr std::string_view kTokenMask = "********";

// `text` with every occurrence of the token masked; unchanged without a token or with one shorter
// than 8 bytes. The gateway's log and Velmarin's reports may quote its settings, the token among
// them, and those texts are shown on screen.
std::string without_token(std::string text, const std::optional<std::string>& token,
                          TextCut cut = TextCut::None);

// `text` with every occurrence of `secret` blanked out as "***", also without the blanks a server
// drops around a header's value; secrets shorter than 8 bytes are left alone, since they would
// match ordinary words of a provider's message.
std::string without_secret(std::string text, const std::string& secret);

}  // namespace velmarinx
