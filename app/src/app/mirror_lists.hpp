#pragma once

#include <string_view>

namespace velmarinx {

// A built-in download source: its dictionary key (or short name) and its address.
struct MirrorRow {
    std::string_view name;
    std::string_view url;
};

// Node.js download mirrors, in the order the interface offers them; each address ends in "/".
inline constexpr MirrorRow kNodeMirrors[] = {
    {"mirror.aliyun", "https://npmmirror.com/mirrors/node/"},
    {"mirror.tencent", "https://mirrors.cloud.tencent.com/nodejs-release/"},
    {"mirror.tsinghua", "https://mirrors.tuna.tsinghua.edu.cn/nodejs-release/"},
    {"mirror.huawei", "https://repo.huaweicloud.com/nodejs/"},
};

// npm registries other than the official one, which comes from the build and goes last.
inline constexpr MirrorRow kNpmMirrorRegistries[] = {
    {"mirror.npmmirror", "https://registry.npmmirror.com"},
    {"mirror.tencent", "https://mirrors.cloud.tencent.com/npm/"},
    {"mirror.huawei", "https://repo.huaweicloud.com/repository/npm/"},
};
inline constexpr std::string_view kOfficialNpmRegistryName = "mirror.official";

// The maker's download storage (an object-storage bucket) that holds the portable Git archives.
inline constexpr std::string_view kGitDownloadStorage = "https://velmarinx.oss-cn-hangzhou.aliyuncs.com/git";

// nvm's install script on the master branch of a code-hosting site's mirror of nvm.
inline constexpr std::string_view kNvmInstallScript = "https://gitee.com/mirrors/nvm/raw/master/install.sh";

// The sites of the combined speed test, bare origins. The first one also answers the network
// check of the environment checks.
inline constexpr MirrorRow kSpeedTestSites[] = {
    {"aliyun", "https://npmmirror.com"},
    {"tencent", "https://mirrors.cloud.tencent.com"},
    {"tsinghua", "https://mirrors.tuna.tsinghua.edu.cn"},
    {"huawei", "https://mirrors.huaweicloud.com"},
};
inline constexpr std::string_view kNetworkCheckSite = "aliyun";

}  // namespace velmarinx
