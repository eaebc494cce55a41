#include "commands/install/registry_address.hpp"

#include <string>

#include "support/text.hpp"

namespace velmarinx {
namespace {

// Control characters (C0, DEL, C1) and Unicode white space, in well-formed UTF-8 only.
bool has_space_or_control(std::string_view text) {
    if (!is_valid_utf8(text)) return true;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t i = 1; i < length; ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || is_unicode_space(cp)) return true;
        at += length;
    }
    return false;
}

}  // namespace

Result<std::string> npm_registry_address(std::string_view mirror) {
    // Schemes compare without regard to ASCII case.
    const std::string start = lower_ascii(mirror.substr(0, 8));
    std::string_view rest;
    if (start.starts_with("https://"))
        rest = mirror.substr(8);
    else if (start.starts_with("http://"))
        rest = mirror.substr(7);
    if (rest.empty() || rest.front() == '/' || has_space_or_control(mirror))
        return Failure{
            "Invalid npm registry mirror: expected an http:// or https:// address without spaces or "
            "control characters."};
    while (mirror.ends_with('/'))
        mirror.remove_suffix(1);
    return std::string(mirror);
}

}  // namespace velmarinx
