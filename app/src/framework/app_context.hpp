#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
    // Off: the web view keeps its storage between runs, where the interface remembers its language.
    bool private_browsing = false;
    // What the window and the web view show until the page paints its own background: the page's
    // colour, or the start flashes the toolkit's light default. None keeps that default.
    std::optional<RgbColour> background;
};

// The application's configuration as the framework reads it; the application fills it in.
struct AppConfiguration {
    std::string product_name;
    std::string version;     // the release's version text; the package identity parses it
    std::string identifier;  // names the folders the web view keeps its storage in
    // Exactly one: the window labelled "main", at the framework's defaults until the program
    // names it.
    std::vector<WindowSettings> windows{WindowSettings{}};
    std::string security_policy;
    // Where the front end's development server answers; the running program never loads from it,
    // its page comes from the embedded files.
    std::string dev_url;
    // The icon files for packaging the program, in the packager's order; the last, the ICO file,
    // also gives the program file's icon group and the default window icon.
    std::vector<std::string> bundle_icons;

    // The one window the framework creates.
    const WindowSettings& main_window() const { return windows.front(); }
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
