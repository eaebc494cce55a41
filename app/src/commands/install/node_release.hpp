#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/context.hpp"
#include "platform/platform_profile.hpp"

namespace velmarinx {

// The one Node.js release the installer puts in place.
inline constexpr std::string_view kNodeVersion = "v22.22.0";

// The file in resources/{folder}/ of the program's resources folder, when it exists.
std::optional<std::filesystem::path> shipped_resource_path(const ApplicationHandle& app,
                                                           std::string_view folder, std::string_view file);

// The Node.js archive for this system (`distribution`) shipped with the program, when there is one.
std::optional<std::filesystem::path> shipped_node_archive(
    const ApplicationHandle& app,
    const NodeDistribution& distribution = system_platform_profile()->node_distribution());

// "{base}/v22.22.0/{archive}", the base's trailing slashes dropped.
std::string node_download_url(
    std::string_view mirror_base,
    const NodeDistribution& distribution = system_platform_profile()->node_distribution());

}  // namespace velmarinx
