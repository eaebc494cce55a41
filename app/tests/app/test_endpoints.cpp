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
    apply_endpoint_overrides(endpoints, Json::parse(R"({"versionDocument":"https://127.0.0.1:2/v.json",
        "makerSite":"https://127.0.0.1:1","speedTestSite.huawei":"https://127.0.0.1:3","other.key":"left alone"})"));
    EXPECT_EQ(endpoints.maker_site, "https://127.0.0.1:1");
    EXPECT_EQ(endpoints.version_document, "https://127.0.0.1:2/v.json");
    EXPECT_EQ(endpoints.speed_test_site("huawei")->url, "https://127.0.0.1:3");
    EXPECT_EQ(endpoints.speed_test_sites.back().name, "huawei");
}

TEST(Endpoints, ProfileNamingAnUnknownSiteOrAWrongTypeIsRefused) {
    Endpoints endpoints = default_endpoints();
    EXPECT_THROW(apply_endpoint_overrides(endpoints, Json::parse(R"({"speedTestSite.nowhere":"https://x"})")),
                 std::runtime_error);
    EXPECT_THROW(apply_endpoint_overrides(endpoints, Json::parse(R"({"makerSite":1})")), std::runtime_error);
}

}  // namespace
}  // namespace velmarinx
