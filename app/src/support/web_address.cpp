/*
 * Judges an address by its text alone: the lowered scheme must match whole, and the first
 * character after "://" tells whether a host can begin there.
 */
#include "support/web_address.hpp"

#include "support/text.hpp"

namespace velmarinx {

bool is_http_address(std::string_view address) {
    const std::size_t colon = address.find("://");
    if (colon == std::string_view::npos) return false;
    const std::string scheme = lower_ascii(address.substr(0, colon));
    if (scheme != "http" && scheme != "https") return false;
    const std::string_view rest = address.substr(colon + 3);
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

}  // namespace velmarinx
