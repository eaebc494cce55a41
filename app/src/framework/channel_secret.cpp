#include "framework/channel_secret.hpp"

namespace velmarinx {

std::string channel_secret_text(std::span<const std::uint8_t> random_bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(random_bytes.size() * 2);
    for (std::uint8_t byte : random_bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

bool channel_key_matches(std::string_view secret, std::string_view key) {
    if (secret.empty() || key.size() != secret.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < secret.size(); ++i)
        difference |= static_cast<unsigned char>(secret[i] ^ key[i]);
    return difference == 0;
}

}  // namespace velmarinx
