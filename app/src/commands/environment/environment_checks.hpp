#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/clock.hpp"
#include "platform/platform_profile.hpp"
#include "platform/system_info.hpp"
#include "support/http_client.hpp"
#include "support/json.hpp"
#include "support/json_fields.hpp"

namespace velmarinx {

struct EnvironmentCheckResult {
    std::string status;  // "passed", "warning" or "failed"
    std::string detail;
    SortedJson data;  // an object with its keys in byte order, or null
};

// {"status", "detail", "data"} in that order.
VELMARINX_JSON_FIELDS(EnvironmentCheckResult, status, detail, data)

// The verdicts of the six checks from what was measured; each probe is the trimmed version text
// of the tool, none when the tool is missing, failed or printed nothing. The OS type and the
// primary disk are the platform's (PlatformProfile).
EnvironmentCheckResult check_os(const std::optional<std::string>& os_version,
                                std::string_view os_type = system_platform_profile()->os_type());
EnvironmentCheckResult check_node(const std::optional<std::string>& node);
EnvironmentCheckResult check_npm(const std::optional<std::string>& npm,
                                 const std::optional<std::string>& pnpm);
EnvironmentCheckResult check_git(const std::optional<std::string>& git);
EnvironmentCheckResult check_disk(const std::vector<DiskInfo>& disks,
                                  std::string_view primary_disk = system_platform_profile()->primary_disk());

// Node.js 22.16 or later, with no pre-release part.
bool node_version_meets_requirement(std::string_view version);

// The disk mounted at `primary_disk`; else the only disk; else the largest (the last of equals);
// else none.
std::optional<DiskInfo> choose_primary_disk(
    const std::vector<DiskInfo>& disks,
    std::string_view primary_disk = system_platform_profile()->primary_disk());

// The disks the disk check weighs: the one at `primary_disk` alone when it can be read, so no
// other mount (a stale network share may never answer) is asked; else every disk, for
// choose_primary_disk's fallback.
std::vector<DiskInfo> disks_to_check(const SystemInfo& system, std::string_view primary_disk);

// Either the verdict of the network check or, when its client cannot be made, the command's
// error text.
struct NetworkCheck {
    std::optional<EnvironmentCheckResult> result;
    std::string error;
};

// A GET to `url` with `limit` for the whole request, timed until the head arrived.
NetworkCheck check_network(const HttpClientFactory& http, const Clock& clock, const std::string& url,
                           std::chrono::milliseconds limit);

}  // namespace velmarinx
