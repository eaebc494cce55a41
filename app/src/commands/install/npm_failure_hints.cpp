/*
 * Sorts npm's error text by the words it contains, without regard to case. One function picks a
 * hint for the user from an ordered chain of tests, and the other answers the narrower question of
 * whether GitHub could not be reached over the network. Both keep no state and work on a lowered
 * copy of the text.
 */
#include "commands/install/npm_failure_hints.hpp"

#include <initializer_list>

#include "support/text.hpp"

namespace velmarinx {
namespace {

// Public DNS resolvers that answer well where the default one does not.
constexpr std::string_view kDnspodResolver = "119.29.29.29";
constexpr std::string_view kAlibabaResolver = "223.5.5.5";

bool contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (contains(text, word)) return true;
    }
    return false;
}

}  // namespace

// Returns the hint of the first matching test, so specific causes must stay above general ones.
// The words are compared with lowered text and must themselves be lower case, or they never match.
std::string npm_error_hint(std::string_view error_text) {
    const std::string text = lower_case(error_text);
    // In this order: the first cause that matches is the one reported.
    if (contains(text, "enotempty"))
        return "ENOTEMPTY: stale staging directory from a previous install. The installer will clean up and "
               "retry.";
    if (contains(text, "eexist"))
        return "EEXIST: file conflict from a previous install. The installer will remove conflicting files "
               "and retry.";
    if (contains_any(text, {"eacces", "eperm", "permission denied"}))
        return "Permission error. Try running the app as Administrator (Windows) or check file permissions.";
    if (contains(text, "enospc")) return "Disk full. Free up disk space and try again.";
    if (contains_any(text, {"etarget", "enoent"}))
        return "Package not found. The npm registry may be temporarily unavailable.";
    if (contains_any(text, {"ssh", "git connection error", "ls-remote", "could not read from remote"}))
        return "Git SSH connection failed (port 22 blocked). This is a known issue in China — the "
               "installer will retry with HTTPS rewriting enabled.";
    // Has to come before the general network test below, which also looks for "etimedout":
    // "ETIMEDOUT ... github" gets this hint, while "ETIMEDOUT" without GitHub falls through to the
    // network one.
    if (contains(text, kGithubTarballHost) || (contains(text, "etimedout") && contains(text, "github")))
        return "GitHub tarball download timed out (" + std::string(kGithubTarballHost) +
               " unreachable). Retrying with --omit=optional to skip optional GitHub-hosted dependencies.";
    // "dns" alone is not enough; it counts only together with "fail", whereas either resolver
    // error word decides by itself.
    if (contains_any(text, {"getaddrinfo", "enotfound"}) || (contains(text, "dns") && contains(text, "fail")))
        return "DNS resolution failed. Try changing your DNS to " + std::string(kDnspodResolver) +
               " (DNSPod) or " + std::string(kAlibabaResolver) + " (Alibaba) and retry.";
    if (contains_any(text, {"network", "etimedout", "econnrefused", "econnreset"}))
        return "Network error. Check your internet connection or try a different mirror.";
    if (contains_any(text, {"gyp err", "node-gyp", "no developer tools", "failed to build"}))
        return "Native module compilation failed. Install build tools (macOS: xcode-select --install, Linux: "
               "sudo apt install build-essential, Windows: npm install -g windows-build-tools) if needed. "
               "This "
               "is usually not critical for core Velmarin functionality.";
    // Reached only when no compile error matched above: a text with both "gyp ERR" and "MSBuild"
    // gets the native module hint.
    if (contains_any(text, {"cmake", "msbuild"}))
        return "Build tool (cmake/msbuild) not found. This is usually not critical for Velmarin.";
    if (contains_any(text, {"sharp", "libvips"}))
        return "Image processing module error. This is usually not critical.";
    if (contains(text, "python") && contains_any(text, {"not found", "no python"}))
        return "Python not found. Some optional native modules require Python. Install Python 3 if needed.";
    // An empty string means that no known cause was recognised.
    return {};
}

// The tarball host is sufficient by itself; any other text must name GitHub and also show a
// timeout or a failed request.
bool is_github_network_error(std::string_view error_text) {
    const std::string text = lower_case(error_text);
    if (contains(text, kGithubTarballHost)) return true;
    if (!contains(text, "github")) return false;
    // Narrower than the hint's network test: "github" with "ECONNRESET" alone gives false here,
    // though the hint function has a network message for that word.
    return contains(text, "etimedout") || contains(text, "network request");
}

}  // namespace velmarinx
