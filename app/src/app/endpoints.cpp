#include "app/endpoints.hpp"

#include <algorithm>
#include <stdexcept>

#include "app/build_constants.hpp"
#include "commands/mirror_lists.hpp"

namespace velmarinx {
namespace {

constexpr std::string_view kVersionDocumentPath = "/version.json";
constexpr std::string_view kSpeedTestSitePrefix = "speedTestSite.";

std::string text_of(const Json& overrides, const std::string& key) {
    const Json& value = overrides.at(key);
    if (!value.is_string()) throw std::runtime_error("test profile: endpoints." + key + " must be text");
    return value.get<std::string>();
}

}  // namespace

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
    for (const auto& row : kSpeedTestSites)
        endpoints.speed_test_sites.push_back({std::string(row.name), std::string(row.url)});
    return endpoints;
}

void apply_endpoint_overrides(Endpoints& endpoints, const Json& overrides) {
    if (overrides.contains("makerSite")) {
        endpoints.maker_site = text_of(overrides, "makerSite");
        endpoints.version_document = endpoints.maker_site + std::string(kVersionDocumentPath);
    }
    if (overrides.contains("versionDocument"))
        endpoints.version_document = text_of(overrides, "versionDocument");
    for (const auto& [key, value] : overrides.items()) {
        if (key.rfind(kSpeedTestSitePrefix, 0) != 0) continue;
        const std::string name = key.substr(kSpeedTestSitePrefix.size());
        auto site = std::find_if(endpoints.speed_test_sites.begin(), endpoints.speed_test_sites.end(),
                                 [&](const NamedAddress& s) { return s.name == name; });
        if (site == endpoints.speed_test_sites.end())
            throw std::runtime_error("test profile: there is no speed-test site " + name);
        site->url = text_of(overrides, key);
    }
}

}  // namespace velmarinx
