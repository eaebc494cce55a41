#pragma once

namespace velmarinx {

inline constexpr const char* kAppVersion = VELMARINX_VERSION;

}  // namespace velmarinx
