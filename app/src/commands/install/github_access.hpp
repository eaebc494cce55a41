#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/context.hpp"

namespace velmarinx {

// One Git setting handed to npm's Git: key "url.{base}.insteadOf", value the address prefix that
// Git replaces by that base.
struct GitRewritePair {
    std::string key;
    std::string value;
};

// GitHub's two SSH forms rewritten to its HTTPS base, and, with a proxy, that base rewritten to
// the proxy's prefix.
std::vector<GitRewritePair> github_rewrite_pairs(const std::optional<std::string>& proxy_prefix);

// The Git configuration file for these pairs: the section of GitHub's HTTPS base with the two SSH
// forms, then one section for each further "url.{}.insteadOf" pair; every line ends in "\n".
std::string git_config_text(const std::vector<GitRewritePair>& pairs);

// The variables that hand the pairs and the configuration file to Git: GIT_CONFIG_GLOBAL (when
// there is a file), GIT_CONFIG_COUNT and GIT_CONFIG_KEY_n / GIT_CONFIG_VALUE_n, in order.
std::vector<std::pair<std::string, std::string>> git_config_environment(
    const std::vector<GitRewritePair>& pairs, const std::optional<std::string>& config_file);

// Whether GitHub answers a HEAD request within 15 seconds with a status from 200 to 399.
bool github_reachable(const CommandContext& context);

// The first GitHub proxy, in the endpoints' order, that answers a HEAD request at all within 8
// seconds; none when no proxy answers.
std::optional<std::string> first_answering_github_proxy(const CommandContext& context);

}  // namespace velmarinx
