#include "support/browser_host.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "support/text.hpp"

namespace velmarinx {
namespace {

using Ipv6Pieces = std::array<std::uint16_t, 8>;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The code points of UTF-8 text; none when it is not UTF-8.
std::optional<std::vector<char32_t>> code_points(std::string_view text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1   ? lead
                         : length == 2 ? lead & 0x1F
                         : length == 3 ? lead & 0x0F
                                       : lead & 0x07;
        for (std::size_t k = 1; k < length; ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

// Code points that the mapping of international names drops.
bool ignored_in_names(char32_t c) {
    return c == 0x00AD || c == 0x034F || (c >= 0x180B && c <= 0x180D) || c == 0x200B || c == 0x2060 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF;
}

// The name mapped to ASCII as a browser maps an international name, for the code points that can
// turn into ASCII; none when another code point outside ASCII remains.
std::optional<std::string> ascii_name(const std::vector<char32_t>& points) {
    std::string name;
    for (char32_t c : points) {
        if (ignored_in_names(c)) continue;
        if (c == 0x3002 || c == 0xFF61) c = '.';      // the ideographic full stops
        if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;  // full-width forms of ASCII
        if (c >= 0x80) return std::nullopt;
        name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return name;
}

bool forbidden_in_domain(char c) {
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F ||
           std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

// One part of an IPv4 address: decimal, "0x" hexadecimal or "0" octal; none when it is not a
// number of its base.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    int base = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        base = 8;
        part.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : part) {
        const int digit = hex_digit(c);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * base + digit;
        // Past every address: the whole host fails, however many digits follow.
        if (value > 0xFFFFFFFFull) value = 0x1'0000'0000ull;
    }
    return value;
}

// The labels of a name with one trailing empty label (a trailing dot) taken off.
std::vector<std::string> labels_of(std::string_view name) {
    std::vector<std::string> labels = split(name, '.');
    if (labels.size() > 1 && labels.back().empty()) labels.pop_back();
    return labels;
}

bool ends_in_a_number(std::string_view name) {
    const auto labels = labels_of(name);
    const std::string& last = labels.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
    return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') && ipv4_number(last);
}

std::optional<std::array<std::uint8_t, 4>> ipv4_address(std::string_view name) {
    const auto labels = labels_of(name);
    if (labels.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (const auto& label : labels) {
        auto number = ipv4_number(label);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    // Every part but the last is one byte; the last fills the bytes that are left.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::nullopt;
    if (numbers.back() >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
    std::uint64_t value = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        value += numbers[i] << (8 * (3 - i));
    return std::array<std::uint8_t, 4>{
        static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// The IPv6 address between the brackets, as the URL standard reads it ("::", an IPv4 address in
// the last 32 bits); none when it is not one.
std::optional<Ipv6Pieces> ipv6_pieces(std::string_view input) {
    Ipv6Pieces address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    const std::size_t n = input.size();
    if (p < n && input[p] == ':') {
        if (n < 2 || input[1] != ':') return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (p < n) {
        if (piece == 8) return std::nullopt;
        if (input[p] == ':') {
            if (compress) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        std::uint32_t value = 0;
        std::size_t length = 0;
        while (length < 4 && p < n && hex_digit(input[p]) >= 0) {
            value = value * 16 + hex_digit(input[p]);
            ++p;
            ++length;
        }
        if (p < n && input[p] == '.') {
            if (length == 0 || piece > 6) return std::nullopt;
            p -= length;
            int numbers_seen = 0;
            while (p < n) {
                if (numbers_seen > 0) {
                    if (input[p] != '.' || numbers_seen >= 4) return std::nullopt;
                    ++p;
                }
                if (p >= n || !is_digit(input[p])) return std::nullopt;
                std::optional<int> number;
                while (p < n && is_digit(input[p])) {
                    if (number == 0) return std::nullopt;  // no leading zeros
                    number = number.value_or(0) * 10 + (input[p] - '0');
                    if (*number > 255) return std::nullopt;
                    ++p;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *number);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (p < n && input[p] == ':') {
            ++p;
            if (p >= n) return std::nullopt;
        } else if (p < n) {
            return std::nullopt;
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress) {
        // The pieces after "::" move to the end; zeros fill the gap.
        std::size_t swaps = piece - *compress;
        for (std::size_t last = 7; last != 0 && swaps > 0; --last, --swaps)
            std::swap(address[last], address[*compress + swaps - 1]);
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

}  // namespace

BrowserHost read_host_as_browser(std::string_view host) {
    BrowserHost read;
    // A browser drops tabs and line breaks from an address before reading it.
    std::string input;
    for (char c : host)
        if (c != '\t' && c != '\n' && c != '\r') input += c;

    if (input.starts_with('[')) {
        if (!input.ends_with(']')) return read;
        auto pieces = ipv6_pieces(std::string_view(input).substr(1, input.size() - 2));
        if (!pieces) return read;
        read.kind = BrowserHost::Kind::Ipv6;
        for (std::size_t i = 0; i < 8; ++i) {
            read.address[2 * i] = static_cast<std::uint8_t>((*pieces)[i] >> 8);
            read.address[2 * i + 1] = static_cast<std::uint8_t>((*pieces)[i]);
        }
        return read;
    }

    auto points = code_points(percent_decode(input));
    if (!points) return read;
    auto name = ascii_name(*points);
    if (!name) {
        read.kind = BrowserHost::Kind::Unread;
        return read;
    }
    if (name->empty() || std::any_of(name->begin(), name->end(), forbidden_in_domain)) return read;
    if (!ends_in_a_number(*name)) {
        read.kind = BrowserHost::Kind::Domain;
        read.domain = std::move(*name);
        return read;
    }
    auto ipv4 = ipv4_address(*name);
    if (!ipv4) return read;
    read.kind = BrowserHost::Kind::Ipv4;
    read.address = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, (*ipv4)[0], (*ipv4)[1], (*ipv4)[2], (*ipv4)[3]};
    return read;
}

}  // namespace velmarinx
