/*
 * Decodes, measures and rewrites UTF-8 text, along with small byte-level helpers for splitting,
 * numbers and hexadecimal. Validation, repair, trimming and case mapping all walk their input with
 * one decoder, which reports either a whole character or how many bad bytes to step over, so each
 * caller decides what ill-formed input becomes. Case mapping then looks each code point up in a
 * sorted table. The functions keep no state between calls, and those returning a view borrow the
 * caller's text.
 */
#include "support/text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace velmarinx {
namespace {

// One code point and the up to three it maps to; a zero in `to` marks an unused slot and writes
// nothing.
struct FoldEntry {
    char32_t from;
    std::array<char32_t, 3> to;
};

// Entries must be in ascending order of `from`, here and in the lower-case table, because the
// lookup is a binary search; an entry out of order could be missed without any error.
constexpr FoldEntry kFoldTable[] = {
#include "support/case_folding_table.inc"
};

constexpr FoldEntry kLowerTable[] = {
#include "support/lower_case_table.inc"
};

// Length of the well-formed sequence at the start of `s`, or 0 when it is ill-formed; the
// length of the maximal ill-formed subpart is returned through `bad` so it becomes one U+FFFD.
std::size_t decode_one(std::string_view s, char32_t& cp, std::size_t& bad) {
    // Reads the first byte unchecked, so callers must not pass an empty text. On failure `bad` is
    // at least 1, which is what keeps their loops moving forward.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(0);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t need = 0;
    // Bounds for the second byte only. The narrower ones set below exclude overlong forms (after
    // E0 and F0), surrogates (after ED) and values above U+10FFFF (after F4).
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t i = 1; i <= need; ++i) {
        // The text ends inside the character: the i bytes read so far form one bad sequence.
        if (i >= s.size()) {
            bad = i;
            return 0;
        }
        unsigned char b = byte(i);
        unsigned char first_lo = i == 1 ? lo : 0x80;
        unsigned char first_hi = i == 1 ? hi : 0xBF;
        if (b < first_lo || b > first_hi) {
            // The offending byte is not counted, since it may start a character of its own: E2 82
            // 41 gives 2 bad bytes, and the next call reads 41 as "A".
            bad = i;
            return 0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    return need + 1;
}

// Expects a valid code point and checks nothing. U+20AC, for example, takes the three-byte branch
// and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// `text` with each code point that `table` names replaced by its mapping; ill-formed bytes are
// kept as they are.
template <std::size_t N>
std::string map_code_points(std::string_view text, const FoldEntry (&table)[N]) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t cp = 0;
        std::size_t bad = 0;
        std::size_t n = decode_one(text, cp, bad);
        if (n == 0) {
            out.append(text.data(), bad);
            text.remove_prefix(bad);
            continue;
        }
        text.remove_prefix(n);
        auto it = std::lower_bound(std::begin(table), std::end(table), cp,
                                   [](const FoldEntry& e, char32_t c) { return e.from < c; });
        // The search stops at the first entry not below cp, which may belong to a later code
        // point; without the equality test an unlisted character would get its neighbour's
        // mapping.
        if (it == std::end(table) || it->from != cp) {
            append_utf8(out, cp);
            continue;
        }
        for (char32_t mapped : it->to) {
            if (mapped != 0) append_utf8(out, mapped);
        }
    }
    return out;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        char32_t cp = 0;
        std::size_t bad = 0;
        std::size_t n = decode_one(bytes, cp, bad);
        if (n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t cp = 0;
        std::size_t bad = 0;
        std::size_t n = decode_one(bytes, cp, bad);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            bytes.remove_prefix(bad);
        } else {
            out.append(bytes.data(), n);
            bytes.remove_prefix(n);
        }
    }
    return out;
}

bool is_unicode_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

namespace {

bool is_continuation_byte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::string_view utf8_head(std::string_view text, std::size_t bytes) {
    std::size_t end = std::min(bytes, text.size());
    std::size_t lead = end;
    // Steps back over continuation bytes to reach the last character's first byte; the limit of 4
    // bounds the walk on ill-formed text.
    while (lead > 0 && end - lead < 4 && is_continuation_byte(text[lead - 1]))
        --lead;
    if (lead > 0 && static_cast<unsigned char>(text[lead - 1]) >= 0xC0) {
        const auto first = static_cast<unsigned char>(text[lead - 1]);
        const std::size_t length = first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
        // Cuts the last character only when it is incomplete: "a€" is 61 E2 82 AC, and a limit of
        // 3 leaves 2 of the 3 bytes that E2 announces, so the end moves back to 1.
        if (end - (lead - 1) < length) end = lead - 1;
    }
    return text.substr(0, end);
}

std::string_view utf8_tail(std::string_view text, std::size_t bytes) {
    std::size_t start = text.size() > bytes ? text.size() - bytes : 0;
    // For "a€b" (5 bytes) and a limit of 3, the start is 2, inside the "€"; skipping 82 and AC
    // moves it to 4 and leaves "b". Continuation bytes at the front of a text within the limit are
    // skipped as well.
    while (start < text.size() && is_continuation_byte(text[start]))
        ++start;
    return text.substr(start);
}

bool has_unicode_space(std::string_view text) {
    while (!text.empty()) {
        char32_t cp = 0;
        std::size_t bad = 0;
        const std::size_t n = decode_one(text, cp, bad);
        if (n != 0 && is_unicode_space(cp)) return true;
        text.remove_prefix(n != 0 ? n : bad);
    }
    return false;
}

std::string trim_unicode(std::string_view text) {
    // Walk the code points once, remembering where the first and the last non-space one are.
    std::size_t begin = text.size(), end = 0, pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        std::size_t bad = 0;
        std::size_t n = decode_one(text.substr(pos), cp, bad);
        bool space = n != 0 && is_unicode_space(cp);
        std::size_t len = n != 0 ? n : bad;
        if (!space) {
            begin = std::min(begin, pos);
            end = pos + len;
        }
        pos += len;
    }
    // Holds only when no non-space was found, since begin and end then keep their starting values;
    // empty text ends here too.
    if (begin >= end) return {};
    return std::string(text.substr(begin, end - begin));
}

std::string fold_case(std::string_view text) {
    return map_code_points(text, kFoldTable);
}

std::string lower_case(std::string_view text) {
    return map_code_points(text, kLowerTable);
}

bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A lone byte from 80 to 9F is not tested, because ordinary characters contain such bytes:
        // "€" has 82 in the middle.
        if (byte < 0x20 || byte == 0x7F) return true;
        // U+0080 to U+009F are C2 80 to C2 9F.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::optional<std::uint64_t> read_unsigned_decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, as the product could wrap around. With the value
        // 1844674407370955161, a digit 5 gives exactly the largest 64-bit number and passes, while
        // a 6 lowers the bound by one and is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            // The text after the last separator is a piece even when empty, so "a:" gives "a" and
            // "", and joining the pieces with the same separator restores the text.
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i != 0) out += separator;
        out += pieces[i];
    }
    return out;
}

std::string replace_every(std::string text, std::string_view what, std::string_view with) {
    if (what.empty()) return text;
    // The search goes on after the inserted text, so a replacement that contains `what`, such as
    // "a" by "aa", is not replaced again and the loop ends.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::string percent_decode(std::string_view text) {
    const auto hex_value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie within the text: "%41%4" gives "A%4". Decoded bytes are not read
        // again, so "%2541" gives "%41", not "A".
        const int high = text[i] == '%' && i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
        const int low = high >= 0 ? hex_value(text[i + 2]) : -1;
        if (low >= 0) {
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string lower_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        // The high half goes first, so the byte 0xAF is written "af".
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0f]);
    }
    return text;
}

}  // namespace velmarinx
