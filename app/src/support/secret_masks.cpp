#include "support/secret_masks.hpp"

#include "support/text.hpp"

namespace velmarinx {

std::string mask_secret(std::string text, std::string_view secret, std::string_view mask) {
    if (secret.size() < kShortestMaskedSecret) return text;
    return replace_every(std::move(text), secret, mask);
}

std::string without_token(std::string text, const std::optional<std::string>& token) {
    if (!token) return text;
    return mask_secret(std::move(text), *token, kTokenMask);
}

namespace {

std::string without_exact(std::string text, std::string_view secret) {
    return mask_secret(std::move(text), secret, "***");
}

}  // namespace

std::string without_secret(std::string text, const std::string& secret) {
    // A server reads a header's value without the blanks around it, and repeats it so: a key
    // pasted with a blank at either end comes back without it.
    std::string_view bare(secret);
    while (!bare.empty() && (bare.front() == ' ' || bare.front() == '\t'))
        bare.remove_prefix(1);
    while (!bare.empty() && (bare.back() == ' ' || bare.back() == '\t'))
        bare.remove_suffix(1);
    return without_exact(without_exact(std::move(text), secret), bare);
}

}  // namespace velmarinx
