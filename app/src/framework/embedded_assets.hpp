#pragma once

#include <cstdint>
#include <span>

#include "framework/asset_table.hpp"

namespace velmarinx {

// Defined by the code the build generates from the front end's output and the icon file.

// The front end's files, Brotli-compressed, with the script hashes of the page policy.
AssetTable embedded_asset_table();

// The window's default icon: the first image of the icon file, 16 x 16, RGBA, rows top down.
inline constexpr int kWindowIconSize = 16;
std::span<const std::uint8_t> embedded_window_icon();

}  // namespace velmarinx
