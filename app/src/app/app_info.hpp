#pragma once

namespace velmarinx {

// The application's fixed identity.
inline constexpr const char* kProductName = "VelmarinX";
inline constexpr const char* kAppVersion = VELMARINX_VERSION;

}  // namespace velmarinx
