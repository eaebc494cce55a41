#include <gtest/gtest.h>

#include <string>

#include "commands/install/npm_failure_hints.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

const std::string kStaging =
    "ENOTEMPTY: stale staging directory from a previous install. The installer will clean up and retry.";
const std::string kConflict =
    "EEXIST: file conflict from a previous install. The installer will remove conflicting files and retry.";
const std::string kPermission =
    "Permission error. Try running the app as Administrator (Windows) or check file permissions.";
const std::string kDiskFull = "Disk full. Free up disk space and try again.";
const std::string kNotFound = "Package not found. The npm registry may be temporarily unavailable.";
const std::string kSsh =
    "Git SSH connection failed (port 22 blocked). This is a known issue in China — the installer will retry "
    "with HTTPS rewriting enabled.";
const std::string kTarball =
    "GitHub tarball download timed out (codeload.github.com unreachable). Retrying with --omit=optional to "
    "skip optional GitHub-hosted dependencies.";
const std::string kDns =
    "DNS resolution failed. Try changing your DNS to 119.29.29.29 (DNSPod) or 223.5.5.5 (Alibaba) and retry.";
const std::string kNetwork = "Network error. Check your internet connection or try a different mirror.";
const std::string kNative =
    "Native module compilation failed. Install build tools (macOS: xcode-select --install, Linux: sudo apt "
    "install build-essential, Windows: npm install -g windows-build-tools) if needed. This is usually not "
    "critical for core Velmarin functionality.";
const std::string kBuildTool =
    "Build tool (cmake/msbuild) not found. This is usually not critical for Velmarin.";
const std::string kImage = "Image processing module error. This is usually not critical.";
const std::string kPython =
    "Python not found. Some optional native modules require Python. Install Python 3 if needed.";

struct HintCase {
    std::string label;
    std::string error;
    std::string hint;
    bool github_network_error;
};

class NpmErrorHint : public ::testing::TestWithParam<HintCase> {};

TEST_P(NpmErrorHint, GivesTheFirstMatchingHint) {
    EXPECT_EQ(npm_error_hint(GetParam().error), GetParam().hint);
}

TEST_P(NpmErrorHint, RecognisesGithubNetworkErrors) {
    EXPECT_EQ(is_github_network_error(GetParam().error), GetParam().github_network_error);
}

const std::string kExit = "Process exited with status: exit code: 1. Output: ";

INSTANTIATE_TEST_SUITE_P(
    Table, NpmErrorHint,
    ::testing::Values(
        HintCase{"Enotempty", kExit + "npm error code ENOTEMPTY", kStaging, false},
        HintCase{"BothEnotemptyAndEexistGiveTheFirstRow", kExit + "EEXIST then ENOTEMPTY", kStaging, false},
        HintCase{"Eexist", kExit + "npm error code EEXIST\nnpm error path /p/bin/velmarin", kConflict, false},
        HintCase{"MixedCaseMatches", "npm error code EeXiSt", kConflict, false},
        HintCase{"Eacces", "npm error code EACCES", kPermission, false},
        HintCase{"Eperm", "operation not permitted, EPERM", kPermission, false},
        HintCase{"PermissionDenied", "sh: 1: Permission Denied", kPermission, false},
        HintCase{"Enospc", "ENOSPC: no space left on device", kDiskFull, false},
        HintCase{"Etarget", "npm error code ETARGET", kNotFound, false},
        HintCase{"Enoent", "ENOENT: no such file", kNotFound, false},
        HintCase{"PermissionDeniedBeforeSsh", "ssh: git@github.com: Permission denied (publickey).",
                 kPermission, false},
        HintCase{"SshAddress", "ssh://git@github.com/x.git failed", kSsh, false},
        HintCase{"SshBeforeGithubTimeout", "ssh://git@github.com/x ETIMEDOUT", kSsh, true},
        HintCase{"LsRemote", "git ls-remote exited", kSsh, false},
        HintCase{"CouldNotReadFromRemote", "fatal: Could not read from remote repository.", kSsh, false},
        HintCase{"GitConnectionError", "Git Connection Error", kSsh, false},
        HintCase{"TarballHost", "request to https://CODELOAD.GITHUB.COM/x failed", kTarball, true},
        HintCase{"GithubTimeoutInAnyCase", "EtImEdOuT while fetching from GitHub", kTarball, true},
        HintCase{"TimeoutWithoutGithubIsNetwork", "ETIMEDOUT", kNetwork, false},
        HintCase{"NetworkRequestToGithub", "network request to https://github.com/x failed", kNetwork, true},
        HintCase{"Getaddrinfo", "getaddrinfo EAI_AGAIN registry", kDns, false},
        HintCase{"Enotfound", "ENOTFOUND mirror.example", kDns, false},
        HintCase{"DnsAndFail", "DNS lookup failed", kDns, false},
        HintCase{"DnsAloneIsNoHint", "dns", "", false},
        HintCase{"Econnrefused", "connect ECONNREFUSED 127.0.0.1:1", kNetwork, false},
        HintCase{"Econnreset", "socket ECONNRESET", kNetwork, false},
        HintCase{"GypErr", "gyp ERR! stack", kNative, false},
        HintCase{"NodeGyp", "node-gyp rebuild", kNative, false},
        HintCase{"NoDeveloperTools", "No developer tools were found", kNative, false},
        HintCase{"FailedToBuild", "Failed to build the addon", kNative, false},
        HintCase{"Cmake", "CMake not found", kBuildTool, false},
        HintCase{"Msbuild", "MSBUILD : error", kBuildTool, false},
        HintCase{"Sharp", "sharp: Installation error", kImage, false},
        HintCase{"Libvips", "libvips missing", kImage, false},
        HintCase{"PythonNotFound", "Python not found", kPython, false},
        HintCase{"NoPython", "gyp: no Python", kPython, false},
        HintCase{"PythonAloneIsNoHint", "python3", "", false},
        HintCase{"NothingMatches", kExit + "something else went wrong", "", false},
        HintCase{"Empty", "", "", false},
        // Full Unicode lower case: the Kelvin sign reads as a k, but the long s is no s.
        HintCase{"KelvinSignIsAK", "NETWOR\xE2\x84\xAA", kNetwork, false},
        HintCase{"LongSIsNoS", "\xC5\xBFsh", "", false}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
