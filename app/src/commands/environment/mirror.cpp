/*
 * Serves the mirror lists to the interface and measures how fast mirrors answer. Both test
 * commands send HEAD requests through a client built with the same options: one times a single
 * given address, the other probes the configured sites in parallel and sorts the results. There an
 * unreachable site is an ordinary row, while the single test turns a failed request into a failed
 * command.
 */
#include "commands/environment/mirror.hpp"

#include <algorithm>
#include <future>

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

// Each probe, and the latency test of one mirror, gives up after this long.
constexpr std::chrono::milliseconds kProbeLimit = 5s;
constexpr long kProbeRedirectLimit = 3;
constexpr std::string_view kHttpsScheme = "https://";

ClientOptions probe_client_options(const CommandContext& context) {
    return ClientOptions()
        .with_timeout(context.limits.scaled(kProbeLimit))
        .with_redirects(RedirectPolicy::limited(kProbeRedirectLimit));
}

std::vector<MirrorEntry> mirror_entries(const std::vector<NamedAddress>& addresses) {
    std::vector<MirrorEntry> entries;
    for (const auto& address : addresses)
        entries.push_back({address.name, address.url, true});
    return entries;
}

}  // namespace

// version, updated_at and node_version keep the defaults of MirrorConfig, so node_version reaches
// the interface as null.
MirrorConfig mirror_config(const Endpoints& endpoints) {
    MirrorConfig config;
    config.node_mirrors = mirror_entries(endpoints.node_mirrors);
    config.npm_mirrors = mirror_entries(endpoints.npm_mirrors);
    config.nvm_install_script = std::string(kNvmInstallScript);
    return config;
}

std::uint64_t whole_milliseconds(std::chrono::steady_clock::time_point start,
                                 std::chrono::steady_clock::time_point end) {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
    // The result is unsigned, so a negative difference is caught before the cast, which would make
    // -1 a huge number; 1.9 ms counts as 1.
    return elapsed < 0 ? 0 : static_cast<std::uint64_t>(elapsed);
}

MirrorTestResult probe_mirror(const HttpClient& client, const Clock& clock, const std::string& name,
                              const std::string& url) {
    const auto start = clock.steady_now();
    HttpResult result = fetch_head(client, HttpRequest::head(url));
    const auto latency = whole_milliseconds(start, clock.steady_now());
    const bool reachable =
        result.ok() && result.head &&
        ((result.head->status >= 200 && result.head->status <= 399) || result.head->status == 405);
    // A site answering 404 after 12 ms gets no latency, since order_mirror_results looks at
    // latency alone and would rank it among the fast ones.
    return {name, url, reachable ? std::optional<std::uint64_t>(latency) : std::nullopt, reachable};
}

void order_mirror_results(std::vector<MirrorTestResult>& results) {
    std::stable_sort(results.begin(), results.end(),
                     [](const MirrorTestResult& a, const MirrorTestResult& b) {
                         // Two results without latency compare as equal both ways, so they keep
                         // their order: none, 80, 20, none becomes 20, 80, none, none.
                         if (!a.latency_ms) return false;
                         return !b.latency_ms || *a.latency_ms < *b.latency_ms;
                     });
}

Outcome fetch_mirror_config(const CommandCall& call) {
    return Outcome::success(Json(mirror_config(call.context.endpoints)));
}

Outcome test_mirror_latency(const CommandCall& call) {
    const std::string& url = call.args.text("url");
    if (url.compare(0, kHttpsScheme.size(), kHttpsScheme) != 0 || url.size() < kHttpsScheme.size())
        return Outcome::failure("Only https:// URLs are allowed for mirror testing");

    const Clock& clock = *call.context.clock;
    // Timing starts before the client is made, so its creation counts here, unlike in
    // probe_mirror.
    const auto start = clock.steady_now();
    auto made = call.context.http->create(probe_client_options(call.context));
    if (!made) return Outcome::failure(made.error());
    HttpResult result = fetch_head(*made.value(), HttpRequest::head(url));
    // The status is not looked at here; only an error reported by fetch_head fails the command.
    if (!result.ok()) return Outcome::failure(result.error->text);
    return Outcome::success(whole_milliseconds(start, clock.steady_now()));
}

Outcome test_mirrors(const CommandCall& call) {
    auto made = call.context.http->create(probe_client_options(call.context));
    if (!made) return Outcome::failure("Failed to build HTTP client: " + made.error());

    // Every probe starts before any is awaited, each on its own thread. The futures of
    // std::async wait for their thread when destroyed, so no probe outlives this call, also
    // when it returns early; each probe is bounded by the probe limit.
    std::vector<std::future<MirrorTestResult>> probes;
    try {
        for (const auto& site : call.context.endpoints.speed_test_sites) {
            // The lambda copies the name and address, so its thread refers to nothing of the loop.
            probes.push_back(std::async(
                std::launch::async, [client = made.value(), clock = call.context.clock, name = site.name,
                                     url = site.url] { return probe_mirror(*client, *clock, name, url); }));
        }
    } catch (const std::exception& e) {
        return Outcome::failure(std::string("Mirror test task failed: ") + e.what());
    }

    std::vector<MirrorTestResult> results;
    for (auto& probe : probes) {
        try {
            // get() waits in site order and rethrows what a probe threw, so one exception fails
            // the whole command.
            results.push_back(probe.get());
        } catch (const std::exception& e) {
            return Outcome::failure(std::string("Mirror test task failed: ") + e.what());
        }
    }
    order_mirror_results(results);
    Json reply = Json::array();
    for (const auto& result : results)
        reply.push_back(Json(result));
    return Outcome::success(std::move(reply));
}

}  // namespace velmarinx
