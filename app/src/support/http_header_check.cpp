/*
 * Checks headers in order before a request goes out and reports the first that could break its
 * line.
 */
#include "support/http_header_check.hpp"

#include <string_view>

namespace velmarinx {
namespace {

bool has_line_break_or_nul(std::string_view text) {
    // The explicit length 3 keeps the NUL in the set; a view made from the bare literal would stop
    // before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> refuse_unsafe_headers(const std::vector<HttpHeader>& headers) {
    for (const auto& h : headers) {
        if (h.name.empty() || h.name.find(':') != std::string::npos || has_line_break_or_nul(h.name))
            return "refused to send a header whose name is empty or holds a colon, a line break or a NUL";
        // The name has passed the check above, so quoting it keeps the message on one line.
        if (has_line_break_or_nul(h.value))
            return "refused to send the header " + h.name + ": its value holds a line break or a NUL";
    }
    return std::nullopt;
}

}  // namespace velmarinx
