#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmarinx {

// Text helpers for what children print and what users store: everything here works on UTF-8.

// True when `bytes` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// True when `text` holds a control character: C0 (NUL and line breaks among them), DEL, or C1 in
// its UTF-8 form.
bool has_control_character(std::string_view text);

// `bytes` as UTF-8 with each ill-formed sequence replaced by U+FFFD (maximal-subpart rule, as
// browsers and most runtimes decode).
std::string lossy_utf8(std::string_view bytes);

// True for the code points Unicode gives the White_Space property.
bool is_unicode_space(char32_t cp);

// The first at most `bytes` bytes of `text`, ending after a whole character: a character that
// the cut, or the end of `text`, falls inside is left out whole rather than shown broken.
std::string_view utf8_head(std::string_view text, std::size_t bytes);

// The last at most `bytes` bytes of `text`, starting on a character's first byte: a character
// that the cut falls inside is left out whole.
std::string_view utf8_tail(std::string_view text, std::size_t bytes);

// True when `text` holds a code point with the White_Space property anywhere. Ill-formed bytes
// count as non-space.
bool has_unicode_space(std::string_view text);

// `text` without Unicode white space at either end. Ill-formed bytes count as non-space.
std::string trim_unicode(std::string_view text);

// Full Unicode case folding (one code point may fold to several), for caseless comparison.
// Ill-formed bytes are kept as they are.
std::string fold_case(std::string_view text);

// Full Unicode lower case, code point by code point ("İ" becomes "i" and a combining dot;
// a final sigma stays the ordinary small sigma). Unlike folding it keeps "ß" and the long s,
// so a text matched against lower-case words matches what its reader sees. Ill-formed bytes are
// kept as they are.
std::string lower_case(std::string_view text);

// `text` with the ASCII letters in lower case and every other byte as it is: for the names that
// protocols compare without regard to ASCII case (schemes, host names, file extensions), whatever
// the locale.
std::string lower_ascii(std::string_view text);

// `text` read as an unsigned 64-bit decimal number: an optional "+", then one or more digits and
// nothing else, below 2^64 (leading zeros allowed); none otherwise.
std::optional<std::uint64_t> read_unsigned_decimal(std::string_view text);

// Pieces of `text` between each `separator`; "" gives one empty piece.
std::vector<std::string> split(std::string_view text, char separator);

// `pieces` joined with `separator` between each pair.
std::string join(const std::vector<std::string>& pieces, std::string_view separator);

// `text` with every occurrence of `what` replaced by `with`, left to right, none overlapping; an
// empty `what` changes nothing.
std::string replace_every(std::string text, std::string_view what, std::string_view with);

// `text` with each "%" and two hexadecimal digits replaced by the byte they name, as in URLs; a
// "%" without two such digits stays as it is. The result is bytes, not necessarily UTF-8.
std::string percent_decode(std::string_view text);

// The bytes as lower-case hexadecimal digits, two for each byte.
std::string lower_hex(std::span<const std::uint8_t> bytes);

}  // namespace velmarinx
