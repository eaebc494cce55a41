/*
 * Decides by name alone, without asking the system: the part is cut to its stem, then compared
 * with the fixed names and the numbered ports.
 */
#include "platform/windows_pure/device_names.hpp"

#include <array>

namespace velmarinx::windows {
namespace {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded, independent of locale; the bytes of other UTF-8
        // characters must match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The numbered devices' final character: a digit, or a superscript one, two or three (UTF-8).
bool is_device_number(std::string_view text) {
    if (text.size() == 1) return text[0] >= '0' && text[0] <= '9';
    return text == "\xC2\xB9" || text == "\xC2\xB2" || text == "\xC2\xB3";
}

}  // namespace

bool is_device_name(std::string_view part) {
    // "COM1 .log" gives "COM1 ", then "COM1" once the spaces go.
    std::string_view stem = part.substr(0, part.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    constexpr std::array<std::string_view, 6> kNamed{"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (std::string_view name : kNamed)
        if (equal_ignoring_ascii_case(stem, name)) return true;
    // Three letters and at least one byte of number; "com10" fails later because "10" is no single
    // digit.
    if (stem.size() < 4) return false;
    const std::string_view prefix = stem.substr(0, 3);
    return (equal_ignoring_ascii_case(prefix, "com") || equal_ignoring_ascii_case(prefix, "lpt")) &&
           is_device_number(stem.substr(3));
}

}  // namespace velmarinx::windows
