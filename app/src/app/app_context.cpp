/*
 * Assembles the start-up context from constants, defaults and the caller's asset table, and holds
 * the strict version parser it relies on. The development address and the version are checked on
 * the way, so a bad constant stops the build with an exception instead of yielding a partial
 * context.
 */
#include "app/app_context.hpp"

#include <charconv>
#include <stdexcept>

#include "app/build_constants.hpp"
#include "framework/embedded_assets.hpp"
#include "framework/page_policy.hpp"

namespace velmarinx {
namespace {

// The whole part must be digits: a sign, a space, an empty part or a value too large for unsigned
// throws. A lone "0" passes but "01" does not.
unsigned parse_number(std::string_view part, const std::string& whole) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() ||
        (part.size() > 1 && part[0] == '0'))
        throw std::invalid_argument("not a semantic version: " + whole);
    return value;
}

// Rejects anything but an absolute http(s) address: the development server address.
void check_url(const std::string& url) {
    if (!url.starts_with("http://") && !url.starts_with("https://"))
        throw std::invalid_argument("not a URL: " + url);
}

}  // namespace

std::string SemanticVersion::text() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

SemanticVersion parse_semantic_version(const std::string& text) {
    std::size_t first = text.find('.');
    // Without a first dot the search is skipped, since npos + 1 wraps to 0. For "1.24.3" the dots
    // are at 1 and 4, so the middle part is 4 - 1 - 1 = 2 characters, "24". A third dot stays in
    // the last part, which parse_number then rejects.
    std::size_t second = first == std::string::npos ? first : text.find('.', first + 1);
    if (second == std::string::npos) throw std::invalid_argument("not a semantic version: " + text);
    std::string_view all(text);
    return SemanticVersion{parse_number(all.substr(0, first), text),
                           parse_number(all.substr(first + 1, second - first - 1), text),
                           parse_number(all.substr(second + 1), text)};
}

AppContext build_app_context(AssetTable assets) {
    AppContext context;
    AppConfiguration& config = context.config;
    config.version = std::string(kAppVersion);
    config.windows.push_back(WindowSettings{});
    config.security_policy = page_security_policy(kMakerSite);
    check_url(config.dev_url);
    config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                           "icons/icon.ico"};
    context.assets = std::move(assets);
    // Needs config.version, so it must come after the assignment above; an empty version would
    // throw.
    context.package = PackageIdentity{config.product_name, parse_semantic_version(config.version)};
    context.grant = default_permission_grant();
    context.window_icon = embedded_window_icon();
    return context;
}

}  // namespace velmarinx
