#include "support/loopback_host.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace velmarinx {

bool is_loopback_host(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string lower(host);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "localhost" || lower == "::1" || lower.rfind("127.", 0) == 0;
}

}  // namespace velmarinx
