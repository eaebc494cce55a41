#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/context.hpp"

namespace velmarinx {

// The one Node.js release the installer puts in place.
inline constexpr std::string_view kNodeVersion = "v22.22.0";
inline constexpr std::string_view kNodeArchiveName = "node-v22.22.0-linux-x64.tar.xz";
// As the Node.js project publishes it for that archive.
inline constexpr std::string_view kNodeArchiveSha256 =
    "9aa8e9d2298ab68c600bd6fb86a6c13bce11a4eca1ba9b39d79fa021755d7c37";

// The file in resources/{folder}/ of the program's resources folder, when it exists.
std::optional<std::filesystem::path> shipped_resource_path(const ApplicationHandle& app,
                                                           std::string_view folder, std::string_view file);

// The Node.js archive shipped with the program, when there is one.
std::optional<std::filesystem::path> shipped_node_archive(const ApplicationHandle& app);

// "{base}/v22.22.0/{archive}", the base's trailing slashes dropped.
std::string node_download_url(std::string_view mirror_base);

}  // namespace velmarinx
