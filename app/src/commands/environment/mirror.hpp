#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/clock.hpp"
#include "app/command_spec.hpp"
#include "app/endpoints.hpp"
#include "app/mirror_lists.hpp"
#include "support/http_client.hpp"
#include "support/json.hpp"
#include "support/json_fields.hpp"

namespace velmarinx {

struct MirrorEntry {
    std::string name;  // a key of the interface's dictionaries
    std::string url;
    bool enabled = true;
};

struct MirrorConfig {
    std::uint32_t version = 1;
    std::string updated_at;
    std::vector<MirrorEntry> node_mirrors;
    std::vector<MirrorEntry> npm_mirrors;
    std::optional<std::string> nvm_install_script;
    std::optional<std::string> node_version;
};

struct MirrorTestResult {
    std::string name;  // the site's short name
    std::string url;
    std::optional<std::uint64_t> latency_ms;  // none whenever unreachable
    bool reachable = false;
};

// Records serialise field by field in declared order; a missing optional value is null.
VELMARINX_JSON_FIELDS(MirrorEntry, name, url, enabled)
VELMARINX_JSON_FIELDS(MirrorConfig, version, updated_at, node_mirrors, npm_mirrors, nvm_install_script,
                      node_version)
VELMARINX_JSON_FIELDS(MirrorTestResult, name, url, latency_ms, reachable)

// The configuration offered with these endpoints' mirror lists, built afresh on every call.
MirrorConfig mirror_config(const Endpoints& endpoints);

// Whole milliseconds from `start` to `end`, fractions dropped.
std::uint64_t whole_milliseconds(std::chrono::steady_clock::time_point start,
                                 std::chrono::steady_clock::time_point end);

// One site of the combined speed test: a HEAD request, timed until the head arrived. A status of
// 200 to 399, or 405, counts as reachable.
MirrorTestResult probe_mirror(const HttpClient& client, const Clock& clock, const std::string& name,
                              const std::string& url);

// Fastest first; unreachable results last; ties and the unreachable keep their order.
void order_mirror_results(std::vector<MirrorTestResult>& results);

Outcome fetch_mirror_config(const CommandCall& call);
Outcome test_mirror_latency(const CommandCall& call);
Outcome test_mirrors(const CommandCall& call);

}  // namespace velmarinx
