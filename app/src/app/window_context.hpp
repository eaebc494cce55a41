#pragma once

#include "framework/app_context.hpp"
#include "framework/asset_table.hpp"

namespace velmarinx {

// Builds the framework's description of this program from the compiled-in constants and the
// embedded files; throws on an internal fault (a constant that does not parse).
AppContext build_window_context(AssetTable assets);

}  // namespace velmarinx
