#include "platform/secure_random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace velmarinx {

Result<void> fill_secure_random(std::span<std::uint8_t> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom blocks only until the kernel's pool is first seeded, and may return fewer
        // bytes than asked for or be interrupted by a signal.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Failure{std::string("getrandom: ") + std::strerror(errno)};
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

}  // namespace velmarinx
