/*
 * Compares two texts of equal length by gathering the XOR of each byte pair, without stopping at
 * the first difference.
 */
#include "framework/channel_secret.hpp"

namespace velmarinx {

bool channel_key_matches(std::string_view secret, std::string_view key) {
    if (secret.empty() || key.size() != secret.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < secret.size(); ++i)
        difference |= static_cast<unsigned char>(secret[i] ^ key[i]);
    return difference == 0;
}

}  // namespace velmarinx
