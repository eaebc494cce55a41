/*
 * Converts between version text and its three numbers, splitting at the first two dots and
 * checking each part strictly.
 */
#include "framework/semantic_version.hpp"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace velmarinx {
namespace {

unsigned parse_number(std::string_view part, const std::string& whole) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The number parser stops at the first non-digit and accepts leading zeros, so both are
    // checked here: "0" passes, while "01", "3-beta" and values too large for unsigned throw.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() ||
        (part.size() > 1 && part[0] == '0'))
        throw std::invalid_argument("not a semantic version: " + whole);
    return value;
}

}  // namespace

std::string SemanticVersion::text() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

SemanticVersion parse_semantic_version(const std::string& text) {
    std::size_t first = text.find('.');
    std::size_t second = first == std::string::npos ? first : text.find('.', first + 1);
    if (second == std::string::npos) throw std::invalid_argument("not a semantic version: " + text);
    std::string_view all(text);
    return SemanticVersion{parse_number(all.substr(0, first), text),
                           parse_number(all.substr(first + 1, second - first - 1), text),
                           parse_number(all.substr(second + 1), text)};
}

}  // namespace velmarinx
