/*
 * Checks the table that default_endpoints builds and how apply_endpoint_overrides changes it in
 * place from a JSON profile. Each test starts from fresh defaults, so no override reaches another
 * test. A key moves either a single address (makerSite, versionDocument) or, behind a prefix such
 * as "speedTestSite.", the list entry of that name.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/build_constants.hpp"
#include "app/endpoints.hpp"

namespace velmarinx {
namespace {

TEST(Endpoints, BuiltInVersionDocumentLiesAtTheRootOfTheMakerSite) {
    Endpoints endpoints = default_endpoints();
    EXPECT_EQ(endpoints.maker_site, kMakerSite);
    EXPECT_EQ(endpoints.version_document, std::string(kMakerSite) + "/version.json");
    ASSERT_NE(endpoints.speed_test_site("aliyun"), nullptr);
}

TEST(Endpoints, ProfileOverridesSiteDocumentAndSpeedTestSites) {
    Endpoints endpoints = default_endpoints();
    // The document goes to port 2 and the site to port 1, so an override of the document is not
    // rebuilt from the site. "other.key" has none of the known prefixes and passes without an
    // error.
    apply_endpoint_overrides(endpoints, Json::parse(R"({"versionDocument":"https://127.0.0.1:2/v.json",
        "makerSite":"https://127.0.0.1:1","speedTestSite.huawei":"https://127.0.0.1:3","other.key":"left alone"})"));
    EXPECT_EQ(endpoints.maker_site, "https://127.0.0.1:1");
    EXPECT_EQ(endpoints.version_document, "https://127.0.0.1:2/v.json");
    EXPECT_EQ(endpoints.speed_test_site("huawei")->url, "https://127.0.0.1:3");
    EXPECT_EQ(endpoints.speed_test_sites.back().name, "huawei");
}

TEST(Endpoints, ProfileMovesOfferedMirrorsByTheirDictionaryKeys) {
    Endpoints endpoints = default_endpoints();
    ASSERT_EQ(endpoints.npm_mirrors.back().name, "mirror.official");
    EXPECT_EQ(endpoints.npm_mirrors.back().url, kNpmOfficialRegistry);
    // Entry names contain a dot themselves: "nodeMirror.mirror.tencent" is the prefix
    // "nodeMirror." and the name "mirror.tencent".
    apply_endpoint_overrides(endpoints,
                             Json::parse(R"({"nodeMirror.mirror.tencent":"https://127.0.0.1:4/node/good/",
        "npmMirror.mirror.official":"https://127.0.0.1:5"})"));
    EXPECT_EQ(endpoints.node_mirrors[1].url, "https://127.0.0.1:4/node/good/");
    // The neighbour of the moved mirror keeps its name and address.
    EXPECT_EQ(endpoints.node_mirrors[0].name, "mirror.aliyun");
    EXPECT_NE(endpoints.node_mirrors[0].url.find("npmmirror"), std::string::npos);
    EXPECT_EQ(endpoints.npm_mirrors.back().url, "https://127.0.0.1:5");
}

TEST(Endpoints, ProfileNamingAnUnknownSiteOrAWrongTypeIsRefused) {
    Endpoints endpoints = default_endpoints();
    // A known prefix with an unknown name throws, unlike a wholly foreign key. "npmMirror.aliyun"
    // lacks the "mirror." that mirror names carry.
    for (const char* key : {"speedTestSite.nowhere", "nodeMirror.mirror.nowhere", "npmMirror.aliyun"}) {
        Json overrides = Json::object();
        overrides[key] = "https://x";
        EXPECT_THROW(apply_endpoint_overrides(endpoints, overrides), std::runtime_error) << key;
    }
    EXPECT_THROW(apply_endpoint_overrides(endpoints, Json::parse(R"({"makerSite":1})")), std::runtime_error);
}

}  // namespace
}  // namespace velmarinx
