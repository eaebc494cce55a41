#include "commands/install/registry_credentials.hpp"

#include <optional>

#include "support/secret_masks.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

struct CredentialAddressParts {
    std::string_view before;    // the scheme and "://"
    std::string_view userinfo;  // what stands before the host's "@", without it
    std::string_view after;     // from the host on
};

// Where the credentials of `address` are; none when it holds no "@" before its path.
std::optional<CredentialAddressParts> credentials_of(std::string_view address) {
    const std::size_t scheme_end = address.find("://");
    if (scheme_end == std::string_view::npos) return std::nullopt;
    const std::size_t authority = scheme_end + 3;
    const std::size_t authority_end = std::min(address.find_first_of("/?#", authority), address.size());
    // The last "@" of the authority ends the user information: a password may hold an "@" of its own.
    const std::size_t at = address.substr(0, authority_end).rfind('@');
    if (at == std::string_view::npos || at < authority) return std::nullopt;
    return CredentialAddressParts{address.substr(0, authority), address.substr(authority, at - authority),
                                  address.substr(at + 1)};
}

}  // namespace

std::string registry_address_for_display(std::string_view address) {
    auto parts = credentials_of(address);
    if (!parts) return std::string(address);
    return std::string(parts->before) + "***@" + std::string(parts->after);
}

std::string without_registry_credentials(std::string text, std::string_view address) {
    auto parts = credentials_of(address);
    if (!parts) return text;
    text = replace_every(std::move(text), std::string(parts->userinfo) + "@", "***@");
    const std::size_t colon = parts->userinfo.find(':');
    const std::string_view secret =
        colon == std::string_view::npos ? parts->userinfo : parts->userinfo.substr(colon + 1);
    text = without_secret(std::move(text), std::string(secret));
    return without_secret(std::move(text), percent_decode(secret));
}

}  // namespace velmarinx
