#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmarinx::windows {

// The system's version text "{major} ({build})" from the registry's CurrentVersion key: `build` is
// its CurrentBuildNumber text (empty when missing), `stored_major` its CurrentMajorVersionNumber
// (none when missing, which counts as 0). Windows 11 still stores 10 there, so a build that reads
// as an unsigned decimal number of 22000 or more makes the major 11.
std::string windows_version_text(std::string_view build, std::optional<std::uint64_t> stored_major);

}  // namespace velmarinx::windows
