#pragma once

#include <string_view>

namespace velmarinx {

// GitHub's addresses as npm's Git meets them in a package's dependencies.
inline constexpr std::string_view kGithubHttpsBase = "https://github.com/";
inline constexpr std::string_view kGithubSshBase = "ssh://git@github.com/";
inline constexpr std::string_view kGithubScpBase = "git@github.com:";

// Public GitHub proxies, tried in this order when GitHub itself does not answer; each prefix is
// the proxy's address followed by GitHub's HTTPS base, so that Git can rewrite one into the other.
inline constexpr std::string_view kGithubProxyPrefixes[] = {
    "https://ghfast.top/https://github.com/",       "https://gh-proxy.com/https://github.com/",
    "https://ghproxy.net/https://github.com/",      "https://mirror.ghproxy.com/https://github.com/",
    "https://github.moeyy.xyz/https://github.com/", "https://gh.llkk.cc/https://github.com/",
};

}  // namespace velmarinx
