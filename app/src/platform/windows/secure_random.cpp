/*
 * Fills a caller's buffer with random bytes from the system's preferred generator, or returns a
 * Failure carrying the status.
 */
#include "platform/secure_random.hpp"

#include <windows.h>

#include <bcrypt.h>

#include <limits>

#include "platform/windows/wide_text.hpp"

namespace velmarinx {

Result<void> fill_secure_random(std::span<std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // The call takes a 32-bit length, so a longer span is filled piece by piece.
        ULONG piece =
            static_cast<ULONG>(std::min<std::size_t>(bytes.size(), std::numeric_limits<ULONG>::max()));
        NTSTATUS status = BCryptGenRandom(nullptr, bytes.data(), piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0)
            return Failure{"the system's random source failed (status " + std::to_string(status) + ")"};
        bytes = bytes.subspan(piece);
    }
    return {};
}

}  // namespace velmarinx
