/*
 * Builds the git settings that turn GitHub's SSH addresses into HTTPS ones and, given a proxy
 * prefix, HTTPS ones into addresses under that prefix. The rules are made once as key and value
 * pairs, then rendered either as configuration file text or as environment variables. Two probes
 * help to choose: one asks whether GitHub answers well, the other looks for the first proxy that
 * answers at all. The settings are only returned here, not written or applied.
 */
#include "commands/install/github_access.hpp"

#include "app/github_hosts.hpp"
#include "support/http_client.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kGithubProbeLimit = 15s;
constexpr std::chrono::milliseconds kProxyProbeLimit = 8s;
constexpr std::string_view kKeyStart = "url.";
constexpr std::string_view kKeyEnd = ".insteadOf";

std::string rewrite_key(std::string_view base) {
    return std::string(kKeyStart) + std::string(base) + std::string(kKeyEnd);
}

// A HEAD request with a fresh client of default settings (redirects followed; the last answer
// counts), limited to `limit`. The status, or none when nothing answered in time.
std::optional<int> head_status(const CommandContext& context, const std::string& url,
                               std::chrono::milliseconds limit) {
    auto made = context.http->create(ClientOptions());
    if (!made) return std::nullopt;
    HttpResult result =
        fetch_head(*made.value(), HttpRequest::head(url).with_timeout(context.limits.scaled(limit)));
    if (!result.ok() || !result.head) return std::nullopt;
    return result.head->status;
}

void append_section(std::string& text, std::string_view base, std::string_view instead_of) {
    text += "[url \"" + std::string(base) + "\"]\n";
    text += "\tinsteadOf = " + std::string(instead_of) + "\n";
}

}  // namespace

// The order is relied on: the two SSH rules come first, and git_config_text takes whatever follows
// them as extra.
std::vector<GitRewritePair> github_rewrite_pairs(const std::optional<std::string>& proxy_prefix) {
    std::vector<GitRewritePair> pairs{{rewrite_key(kGithubHttpsBase), std::string(kGithubSshBase)},
                                      {rewrite_key(kGithubHttpsBase), std::string(kGithubScpBase)}};
    if (proxy_prefix) pairs.push_back({rewrite_key(*proxy_prefix), std::string(kGithubHttpsBase)});
    return pairs;
}

std::string git_config_text(const std::vector<GitRewritePair>& pairs) {
    // The first two rules share one section and are written out directly, whatever the pairs hold,
    // which is why the loop starts at index 2.
    std::string text = "[url \"" + std::string(kGithubHttpsBase) + "\"]\n";
    text += "\tinsteadOf = " + std::string(kGithubSshBase) + "\n";
    text += "\tinsteadOf = " + std::string(kGithubScpBase) + "\n";
    for (std::size_t i = 2; i < pairs.size(); ++i) {
        const std::string& key = pairs[i].key;
        // The length check keeps the start and the end from overlapping. "url.insteadOf" matches
        // both by sharing a dot, but has 13 characters where 14 are needed, and the length
        // computed below would wrap around.
        if (key.size() < kKeyStart.size() + kKeyEnd.size() || !key.starts_with(kKeyStart) ||
            !key.ends_with(kKeyEnd))
            continue;
        append_section(
            text,
            std::string_view(key).substr(kKeyStart.size(), key.size() - kKeyStart.size() - kKeyEnd.size()),
            pairs[i].value);
    }
    return text;
}

std::vector<std::pair<std::string, std::string>> git_config_environment(
    const std::vector<GitRewritePair>& pairs, const std::optional<std::string>& config_file) {
    std::vector<std::pair<std::string, std::string>> variables;
    // Git reads this file in place of the user's global configuration.
    if (config_file) variables.emplace_back("GIT_CONFIG_GLOBAL", *config_file);
    // Git reads exactly this many numbered pairs, counted from 0, and fails when one is missing.
    // Two pairs give a count of 2 and the numbers 0 and 1.
    variables.emplace_back("GIT_CONFIG_COUNT", std::to_string(pairs.size()));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        variables.emplace_back("GIT_CONFIG_KEY_" + std::to_string(i), pairs[i].key);
        variables.emplace_back("GIT_CONFIG_VALUE_" + std::to_string(i), pairs[i].value);
    }
    return variables;
}

bool github_reachable(const CommandContext& context) {
    std::optional<int> status = head_status(context, context.endpoints.github_probe, kGithubProbeLimit);
    // An error status such as 403 or 500 counts as unreachable, just like no answer.
    return status && *status >= 200 && *status <= 399;
}

std::optional<std::string> first_answering_github_proxy(const CommandContext& context) {
    for (const std::string& prefix : context.endpoints.github_proxy_prefixes) {
        // Here any status will do, even an error, since the question is only whether the proxy
        // answers. The proxies are asked one after another in their listed order, so each silent
        // one can cost the full limit.
        if (head_status(context, prefix, kProxyProbeLimit)) return prefix;
    }
    return std::nullopt;
}

}  // namespace velmarinx
