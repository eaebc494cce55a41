/*
 * Fills in the description from which the framework sets up the program: identity, one window,
 * page policy, icons, assets and permissions. It runs straight through, and the configuration
 * comes first because the package identity is taken from it.
 */
#include "app/window_context.hpp"

#include <stdexcept>

#include "app/app_identity.hpp"
#include "app/build_constants.hpp"
#include "framework/embedded_assets.hpp"
#include "framework/page_policy.hpp"
#include "support/web_address.hpp"

namespace velmarinx {

AppContext build_window_context(AssetTable assets) {
    AppContext context;
    // A reference into the context, so what is set through it is part of the returned value.
    AppConfiguration& config = context.config;
    config.product_name = "VelmarinX-Full";
    config.version = std::string(kAppVersion);
    config.identifier = std::string(kAppIdentifier);
    WindowSettings window;
    window.title = "VelmarinX";
    window.background = RgbColour{kThemeBackground[0], kThemeBackground[1], kThemeBackground[2]};
    config.windows = {window};
    config.security_policy = page_security_policy(kMakerSite);
    config.dev_url = "http://localhost:1420/";
    if (!is_http_address(config.dev_url)) throw std::invalid_argument("not a URL: " + config.dev_url);
    config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                           "icons/icon.ico"};
    context.assets = std::move(assets);
    // Needs the product name and version set above; with an empty version there would be nothing
    // to parse.
    context.package = PackageIdentity{config.product_name, parse_semantic_version(config.version)};
    context.grant = default_permission_grant();
    context.window_icon = embedded_window_icon();
    return context;
}

}  // namespace velmarinx
