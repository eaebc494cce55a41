#pragma once

namespace velmarinx {

inline constexpr const char* kAppVersion = VELMARINX_VERSION;
// The maker's web site origin, "https://" and a host, no trailing "/" (a build setting).
inline constexpr const char* kMakerSite = VELMARINX_SITE_ORIGIN;
// npm's official registry origin, no trailing "/" (npm's own default on the build machine).
inline constexpr const char* kNpmOfficialRegistry = VELMARINX_NPM_REGISTRY;

}  // namespace velmarinx
