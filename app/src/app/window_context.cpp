#include "app/window_context.hpp"

#include "app/app_identity.hpp"
#include "app/build_constants.hpp"
#include "framework/embedded_assets.hpp"
#include "framework/page_policy.hpp"

namespace velmarinx {

AppContext build_window_context(AssetTable assets) {
    AppContext context;
    AppConfiguration& config = context.config;
    config.product_name = "VelmarinX-Full";
    config.identifier = std::string(kAppIdentifier);
    config.window.title = "VelmarinX";
    config.window.background = RgbColour{kThemeBackground[0], kThemeBackground[1], kThemeBackground[2]};
    config.security_policy = page_security_policy(kMakerSite);
    context.assets = std::move(assets);
    context.package = PackageIdentity{config.product_name, parse_semantic_version(std::string(kAppVersion))};
    context.grant = default_permission_grant();
    context.window_icon = embedded_window_icon();
    return context;
}

}  // namespace velmarinx
