#include "support/loopback_host.hpp"

#include <string>

#include "support/text.hpp"

namespace velmarinx {

bool is_loopback_host(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string lower = lower_ascii(host);
    return lower == "localhost" || lower == "::1" || lower.rfind("127.", 0) == 0;
}

}  // namespace velmarinx
