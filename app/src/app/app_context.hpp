#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/asset_table.hpp"
#include "framework/permission_grant.hpp"

namespace velmarinx {

// The one window, as the framework creates it.
struct WindowSettings {
    std::string label = "main";
    std::string title = "VelmarinX";
    std::string page = "index.html";  // opened as the root of the app origin
    int width = 800;                  // inner size, logical pixels
    int height = 600;
    bool resizable = true;
    bool decorated = true;
    bool visible = true;
    bool focused = true;
    bool zoom_hotkeys = false;
    bool private_browsing = false;  // storage persists: the interface remembers its language there
};

struct AppConfiguration {
    std::string product_name = "VelmarinX-Full";
    std::string version;  // the build's version constant, set when the context is built
    std::string identifier = "com.dorvel.velmarinx";
    std::vector<WindowSettings> windows;
    std::string security_policy;
    std::string dev_url = "http://localhost:1420/";
    std::string frontend_dist = "../dist";
    std::vector<std::string> bundle_icons;
};

struct SemanticVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    std::string text() const;
};

// Parses "MAJOR.MINOR.PATCH" (no pre-release or build part); throws when it does not parse.
SemanticVersion parse_semantic_version(const std::string& text);

struct PackageIdentity {
    std::string name;
    SemanticVersion version;
};

// Everything the framework needs to build the application, made once at start-up from constants.
struct AppContext {
    AppConfiguration config;
    PackageIdentity package;
    std::span<const std::uint8_t> window_icon;  // 16 x 16 RGBA
    PermissionGrant grant;
    AssetTable assets;
};

// Builds the context from the compiled-in constants and the embedded files; throws on an
// internal fault (a constant that does not parse).
AppContext build_app_context(AssetTable assets);

}  // namespace velmarinx
