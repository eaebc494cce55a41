/*
 * Turns raw facts about the machine into a status of "passed", "warning" or "failed", a sentence
 * for the user and structured data. Most checks are pure functions of their arguments, with an
 * empty optional standing for something not found; only the disk lookup and the network check
 * reach outside. The disk check works in two steps, first choosing one disk from the list and then
 * measuring its free space.
 */
#include "commands/environment/environment_checks.hpp"

#include <charconv>
#include <cmath>

#include "commands/environment/mirror.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

// Major and minor are read together: the lowest accepted version is 22.16.
constexpr std::uint64_t kRequiredNodeMajor = 22;
constexpr std::uint64_t kRequiredNodeMinor = 16;
constexpr double kRequiredFreeGb = 1.0;
constexpr std::string_view kGitVersionPrefix = "git version ";

// A check that has nothing to report beyond its sentence leaves the data null.
EnvironmentCheckResult result(std::string status, std::string detail, SortedJson data = nullptr) {
    return {std::move(status), std::move(detail), std::move(data)};
}

// An optional "+" and decimal digits that fit 64 bits; anything else reads as 0.
std::uint64_t version_piece(std::string_view piece) {
    return read_unsigned_decimal(piece).value_or(0);
}

// One digit after the point, whatever locale the window toolkit has set.
std::string one_decimal(double value) {
    char text[64];
    // The end pointer bounds the text, as to_chars writes no terminator. Even 2^64 bytes come to
    // 17179869184.0 GiB, 13 characters, so the buffer is ample for disk sizes.
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

// Gives a number for the data where one_decimal gives text: 12.34 becomes 123.4, then 123, then
// 12.3.
double nearest_tenth(double value) {
    return std::round(value * 10.0) / 10.0;
}

}  // namespace

// An unknown version does not fail the check; the word "unknown" takes its place in both text and
// data.
EnvironmentCheckResult check_os(const std::optional<std::string>& os_version, std::string_view os_type) {
    const std::string version = os_version.value_or("unknown");
    const std::string type(os_type);
    return result("passed", type + " " + version, {{"osType", type}, {"osVersion", version}});
}

// The parts are compared as numbers, not text: "v22.16.0" passes, "v22.9.0" fails because 9 is
// below 16, and "v23" passes with its minor taken as 0.
bool node_version_meets_requirement(std::string_view version) {
    if (!version.empty() && version.front() == 'v') version.remove_prefix(1);
    // A hyphen marks a pre-release, which is refused however high its number: "v24.0.0-rc.1"
    // fails.
    if (version.find('-') != std::string_view::npos) return false;
    const auto dot = version.find('.');
    // Without a dot the whole text is the major part, since substr accepts npos as a length.
    const std::uint64_t major = version_piece(version.substr(0, dot));
    std::uint64_t minor = 0;
    if (dot != std::string_view::npos) {
        std::string_view rest = version.substr(dot + 1);
        minor = version_piece(rest.substr(0, rest.find('.')));
    }
    return major > kRequiredNodeMajor || (major == kRequiredNodeMajor && minor >= kRequiredNodeMinor);
}

EnvironmentCheckResult check_node(const std::optional<std::string>& node) {
    if (!node) return result("failed", "Node.js is not installed");
    SortedJson data = {{"version", *node}};
    if (node_version_meets_requirement(*node)) return result("passed", "Node.js " + *node, data);
    return result("failed",
                  "Node.js " + *node + " is too old (requires >= v" + std::to_string(kRequiredNodeMajor) +
                      "." + std::to_string(kRequiredNodeMinor) + ".0)",
                  data);
}

EnvironmentCheckResult check_npm(const std::optional<std::string>& npm,
                                 const std::optional<std::string>& pnpm) {
    // Past this line at least one of the two is set, which the next line relies on when it reads
    // pnpm.
    if (!npm && !pnpm) return result("failed", "Neither npm nor pnpm is installed");
    if (!npm) return result("warning", "npm not found, pnpm " + *pnpm, {{"pnpmVersion", *pnpm}});
    if (!pnpm) return result("passed", "npm " + *npm, {{"npmVersion", *npm}});
    return result("passed", "npm " + *npm + " / pnpm " + *pnpm,
                  {{"npmVersion", *npm}, {"pnpmVersion", *pnpm}});
}

EnvironmentCheckResult check_git(const std::optional<std::string>& git) {
    if (!git) return result("warning", "Git is not installed (required by some npm packages)");
    std::string version = *git;
    // "git version 2.44.0" becomes "2.44.0"; whatever follows the number is kept.
    if (version.rfind(kGitVersionPrefix, 0) == 0) version.erase(0, kGitVersionPrefix.size());
    return result("passed", "Git " + version, {{"version", version}});
}

std::optional<DiskInfo> choose_primary_disk(const std::vector<DiskInfo>& disks,
                                            std::string_view primary_disk) {
    // An exact match of the mount point wins over size; the largest disk is only the fallback.
    for (const auto& disk : disks) {
        if (disk.mount_point == primary_disk) return disk;
    }
    if (disks.empty()) return std::nullopt;
    const DiskInfo* largest = &disks.front();
    for (const auto& disk : disks) {
        // With ">=" the last of several equally large disks is chosen.
        if (disk.total_bytes >= largest->total_bytes) largest = &disk;
    }
    return *largest;
}

std::vector<DiskInfo> disks_to_check(const SystemInfo& system, std::string_view primary_disk) {
    // The full list is asked for only when the primary disk cannot be looked up directly.
    if (auto primary = system.disk(primary_disk)) return {std::move(*primary)};
    return system.disks();
}

EnvironmentCheckResult check_disk(const std::vector<DiskInfo>& disks, std::string_view primary_disk) {
    auto primary = choose_primary_disk(disks, primary_disk);
    if (!primary) return result("warning", "Could not determine primary disk");
    // 2^-30 turns bytes into binary gigabytes, so 1073741824 bytes count as 1.0.
    const double gib = std::ldexp(1.0, -30);
    const double available = static_cast<double>(primary->available_bytes) * gib;
    const double total = static_cast<double>(primary->total_bytes) * gib;
    SortedJson data = {{"availableGb", nearest_tenth(available)}, {"totalGb", nearest_tenth(total)}};
    // The unrounded figure decides: 0.97 is below the limit although it rounds to 1.0.
    if (available >= kRequiredFreeGb)
        return result("passed", one_decimal(available) + "GB available of " + one_decimal(total) + "GB",
                      data);
    return result("failed",
                  "Only " + one_decimal(available) + "GB available, at least " +
                      one_decimal(kRequiredFreeGb) + "GB required",
                  data);
}

NetworkCheck check_network(const HttpClientFactory& http, const Clock& clock, const std::string& url,
                           std::chrono::milliseconds limit) {
    auto made = http.create(ClientOptions().with_timeout(limit));
    // The one case that leaves the result empty and fills the error instead; the caller tells them
    // apart by that.
    if (!made) return {std::nullopt, made.error()};

    // Making the client is left out of the measured time, and the steady clock keeps a change of
    // the system time from distorting it.
    const auto start = clock.steady_now();
    HttpResult response = fetch_head(*made.value(), HttpRequest::get(url));
    const std::uint64_t latency = whole_milliseconds(start, clock.steady_now());

    if (!response.ok()) {
        const HttpError& error = *response.error;
        const char* type = error.kind == HttpErrorKind::Timeout   ? "timeout"
                           : error.kind == HttpErrorKind::Connect ? "connect"
                                                                  : "other";
        return {result("failed", "Network check failed: " + error.text, {{"errorType", type}}), {}};
    }
    const int status = response.head->status;
    const std::string elapsed = std::to_string(latency) + "ms";
    // Redirects count as reachable too. A 404 or 503 is a warning rather than a failure, since the
    // server did answer.
    if (status >= 200 && status <= 399)
        return {result("passed", "Network OK (" + elapsed + ")", {{"latencyMs", latency}}), {}};
    return {result("warning", "Mirror returned HTTP " + std::to_string(status) + " (" + elapsed + ")",
                   {{"httpStatus", status}, {"latencyMs", latency}}),
            {}};
}

}  // namespace velmarinx
