#include "support/url_escaping.hpp"

namespace velmarinx {
namespace {

bool needs_escaping(unsigned char byte) {
    if (byte <= 0x20 || byte == 0x7f) return true;
    switch (byte) {
        case '"':
        case '<':
        case '>':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string escape_outside_url_characters(std::string_view url) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(url.size());
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (!needs_escaping(byte)) {
            escaped += c;
            continue;
        }
        escaped += '%';
        escaped += kHex[byte >> 4];
        escaped += kHex[byte & 0x0f];
    }
    return escaped;
}

}  // namespace velmarinx
