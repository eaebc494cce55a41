#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "framework/asset_table.hpp"
#include "framework/permission_grant.hpp"
#include "framework/semantic_version.hpp"

namespace velmarinx {

// A colour without transparency, 8 bits a channel.
struct RgbColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The one window, as the framework creates it. The application names and sizes it.
struct WindowSettings {
    std::string label = "main";
    std::string title;
    std::string page = "index.html";  // opened as the root of the app origin
    int width = 800;                  // inner size, logical pixels
    int height = 600;
    bool resizable = true;
    bool decorated = true;
    bool visible = true;
    bool focused = true;
    bool zoom_hotkeys = false;
    // What the window and the web view show until the page paints its own background: the page's
    // colour, or the start flashes the toolkit's light default. None keeps that default.
    std::optional<RgbColour> background;
};

// The application's configuration as the framework reads it; the application fills it in.
struct AppConfiguration {
    std::string product_name;
    std::string identifier;  // names the folders the web view keeps its storage in
    WindowSettings window;
    std::string security_policy;
};

struct PackageIdentity {
    std::string name;
    SemanticVersion version;
};

// Everything the framework needs to build the application, made once at start-up.
struct AppContext {
    AppConfiguration config;
    PackageIdentity package;
    std::span<const std::uint8_t> window_icon;  // 16 x 16 RGBA
    PermissionGrant grant;
    AssetTable assets;
    // The command channel's secret for this run (framework/channel_secret.hpp), made at start-up
    // from the system's random source. Never logged, never shown; while it is empty the channel
    // refuses every call.
    std::string channel_secret;
};

}  // namespace velmarinx
