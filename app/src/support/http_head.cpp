/*
 * Looks up values in a received response head: headers by name, and the body length parsed
 * strictly from one of them.
 */
#include <cctype>
#include <charconv>

#include "support/http_client.hpp"

namespace velmarinx {
namespace {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, so a char that may be
        // signed is cast first.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> ResponseHead::header(std::string_view name) const {
    for (const auto& h : headers) {
        if (equal_ignoring_ascii_case(h.name, name)) return h.value;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ResponseHead::content_length() const {
    auto text = header("content-length");
    if (!text || text->empty()) return std::nullopt;
    std::uint64_t length = 0;
    const char* end = text->data() + text->size();
    auto [ptr, ec] = std::from_chars(text->data(), end, length);
    // An overflowing number sets ec, and "12 bytes" leaves ptr short of the end: both give none
    // rather than a partial length.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return length;
}

std::string ResponseHead::status_text() const {
    // Qualified because the member of the same name hides the free function.
    return velmarinx::status_text(status);
}

}  // namespace velmarinx
