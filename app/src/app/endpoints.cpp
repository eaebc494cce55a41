/*
 * Holds the addresses network commands use and the rules for redirecting them in tests.
 * default_endpoints copies the compiled-in tables into owned strings, and apply_endpoint_overrides
 * then edits that copy in place from JSON. Named lists are matched by a key made of a prefix and
 * the entry's name, while single addresses have a key of their own.
 */
#include "app/endpoints.hpp"

#include <algorithm>
#include <span>
#include <stdexcept>

#include "app/build_constants.hpp"
#include "app/github_hosts.hpp"
#include "app/mirror_lists.hpp"

namespace velmarinx {
namespace {

constexpr std::string_view kVersionDocumentPath = "/version.json";
constexpr std::string_view kSpeedTestSitePrefix = "speedTestSite.";
constexpr std::string_view kNodeMirrorPrefix = "nodeMirror.";
constexpr std::string_view kNpmMirrorPrefix = "npmMirror.";

// The key must be present, as at throws otherwise; callers test with contains or take the key from
// the overrides themselves.
std::string text_of(const Json& overrides, const std::string& key) {
    const Json& value = overrides.at(key);
    if (!value.is_string()) throw std::runtime_error("test profile: endpoints." + key + " must be text");
    return value.get<std::string>();
}

// Keeps the table's order and copies the text, so later overrides leave the constants untouched.
std::vector<NamedAddress> named_addresses(std::span<const MirrorRow> rows) {
    std::vector<NamedAddress> addresses;
    for (const auto& row : rows)
        addresses.push_back({std::string(row.name), std::string(row.url)});
    return addresses;
}

// Moves each address of `list` named by a key "PREFIX.NAME" of the overrides.
void override_named(std::vector<NamedAddress>& list, const Json& overrides, std::string_view prefix,
                    const char* what) {
    // Runs over the overrides, not the list, so that a name matching no entry is noticed and
    // throws instead of being ignored.
    for (const auto& [key, value] : overrides.items()) {
        // A match at position 0 is a prefix test; keys meant for other settings are passed over.
        if (key.rfind(prefix, 0) != 0) continue;
        // "nodeMirror.abc" loses the 11 characters of "nodeMirror." and leaves "abc", compared
        // with case intact.
        const std::string name = key.substr(prefix.size());
        auto found =
            std::find_if(list.begin(), list.end(), [&](const NamedAddress& a) { return a.name == name; });
        if (found == list.end())
            throw std::runtime_error(std::string("test profile: there is no ") + what + " " + name);
        // Only the address changes; the entry keeps its name and its place in the list.
        found->url = text_of(overrides, key);
    }
}

}  // namespace

// Returns nullptr for an unknown name. The pointer refers into speed_test_sites, so it must not
// outlive this object or a change to that list.
const NamedAddress* Endpoints::speed_test_site(std::string_view name) const {
    for (const auto& site : speed_test_sites) {
        if (site.name == name) return &site;
    }
    return nullptr;
}

Endpoints default_endpoints() {
    Endpoints endpoints;
    endpoints.maker_site = kMakerSite;
    endpoints.version_document = endpoints.maker_site + std::string(kVersionDocumentPath);
    endpoints.speed_test_sites = named_addresses(kSpeedTestSites);
    endpoints.node_mirrors = named_addresses(kNodeMirrors);
    endpoints.npm_mirrors = named_addresses(kNpmMirrorRegistries);
    // Appended last, after the mirrors, so the table's first mirror remains the first entry.
    endpoints.npm_mirrors.push_back(
        {std::string(kOfficialNpmRegistryName), std::string(kNpmOfficialRegistry)});
    // GitHub's base without its final "/": the address a browser would ask for.
    endpoints.github_probe = std::string(kGithubHttpsBase.substr(0, kGithubHttpsBase.size() - 1));
    // The list owns its strings, which lets an override replace it with text taken from JSON.
    for (std::string_view prefix : kGithubProxyPrefixes)
        endpoints.github_proxy_prefixes.emplace_back(prefix);
    endpoints.git_storage = kGitDownloadStorage;
    // npmmirror, the first of the npm mirrors, keeps the Git release files beside its registry.
    endpoints.git_release_mirror = kNpmMirrorRegistries[0].url;
    return endpoints;
}

// Edits in place with no rollback: a throw leaves earlier changes applied, so the caller should
// discard the endpoints, as build_command_context does by letting the exception pass.
void apply_endpoint_overrides(Endpoints& endpoints, const Json& overrides) {
    if (overrides.contains("makerSite")) {
        endpoints.maker_site = text_of(overrides, "makerSite");
        // The version document is derived from the site, so it has to be rebuilt here or it would
        // still point at the default site.
        endpoints.version_document = endpoints.maker_site + std::string(kVersionDocumentPath);
    }
    // Comes after makerSite so that an explicit document address wins over the derived one when
    // both are given.
    if (overrides.contains("versionDocument"))
        endpoints.version_document = text_of(overrides, "versionDocument");
    override_named(endpoints.speed_test_sites, overrides, kSpeedTestSitePrefix, "speed-test site");
    override_named(endpoints.node_mirrors, overrides, kNodeMirrorPrefix, "Node.js mirror");
    // Moving the first npm mirror does not move git_release_mirror, which took its own copy of
    // that address; it needs the gitReleaseMirror key.
    override_named(endpoints.npm_mirrors, overrides, kNpmMirrorPrefix, "npm mirror");
    if (overrides.contains("githubProbe")) endpoints.github_probe = text_of(overrides, "githubProbe");
    if (overrides.contains("gitStorage")) endpoints.git_storage = text_of(overrides, "gitStorage");
    if (overrides.contains("gitReleaseMirror"))
        endpoints.git_release_mirror = text_of(overrides, "gitReleaseMirror");
    if (overrides.contains("githubProxyPrefixes")) {
        const Json& list = overrides.at("githubProxyPrefixes");
        if (!list.is_array())
            throw std::runtime_error("test profile: endpoints.githubProxyPrefixes must be a list");
        // The given list replaces the defaults instead of adding to them, so an empty list leaves
        // no proxy prefixes.
        endpoints.github_proxy_prefixes.clear();
        for (const Json& prefix : list) {
            if (!prefix.is_string())
                throw std::runtime_error("test profile: endpoints.githubProxyPrefixes must hold text");
            endpoints.github_proxy_prefixes.push_back(prefix.get<std::string>());
        }
    }
}

}  // namespace velmarinx
