#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"

namespace velmarinx {

struct NamedAddress {
    std::string name;
    std::string url;
};

// The outside addresses the network commands reach. Production uses the built-in ones; the test
// profile points them at loopback servers.
struct Endpoints {
    std::string maker_site;                          // origin of the maker's web site, no trailing "/"
    std::string version_document;                    // the maker's version document
    std::vector<NamedAddress> speed_test_sites;      // the combined speed test's sites, in order
    std::vector<NamedAddress> node_mirrors;          // Node.js download mirrors offered, in order
    std::vector<NamedAddress> npm_mirrors;           // npm registries offered, in order, the official last
    std::string github_probe;                        // what tells whether GitHub answers (its HTTPS base)
    std::vector<std::string> github_proxy_prefixes;  // GitHub proxies, in the order they are tried
    std::string git_storage;                         // the maker's download storage of portable Git archives
    std::string git_release_mirror;                  // an npm registry mirror that keeps Git's release files

    // The site of that name, or nullptr.
    const NamedAddress* speed_test_site(std::string_view name) const;
};

Endpoints default_endpoints();

// Applies a test profile's "endpoints" object: "makerSite" (also moves the version document to
// its "/version.json"), "versionDocument", "speedTestSite.NAME" for each speed-test site,
// "nodeMirror.NAME" and "npmMirror.NAME" for each offered mirror (NAME its dictionary key),
// "githubProbe", "githubProxyPrefixes" (a list that replaces the whole list), "gitStorage" and
// "gitReleaseMirror".
// Keys that name no address of these are left to the rest of the program. Throws
// std::runtime_error for a value that is not text or a site or mirror name that does not exist.
void apply_endpoint_overrides(Endpoints& endpoints, const Json& overrides);

}  // namespace velmarinx
