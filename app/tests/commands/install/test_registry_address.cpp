#include <gtest/gtest.h>

#include <string>

#include "commands/install/registry_address.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct GoodMirror {
    std::string label;
    std::string mirror;
    std::string registry;
};

class NpmRegistryAddress : public ::testing::TestWithParam<GoodMirror> {};

TEST_P(NpmRegistryAddress, DropsEveryTrailingSlashAndNothingElse) {
    auto registry = npm_registry_address(GetParam().mirror);
    ASSERT_TRUE(registry.ok()) << registry.error();
    EXPECT_EQ(registry.value(), GetParam().registry);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NpmRegistryAddress,
    ::testing::Values(GoodMirror{"Unchanged", "https://registry.example/npm", "https://registry.example/npm"},
                      GoodMirror{"OneSlash", "https://registry.example/", "https://registry.example"},
                      GoodMirror{"TwoSlashes", "http://127.0.0.1:8080/npm//", "http://127.0.0.1:8080/npm"},
                      GoodMirror{"SchemeInCapitals", "HTTPS://Registry.Example", "HTTPS://Registry.Example"},
                      GoodMirror{"QueryAndUnicodeKept", "https://\xE9\x95\x9C\xE5\x83\x8F.example/?a=1&b=2",
                                 "https://\xE9\x95\x9C\xE5\x83\x8F.example/?a=1&b=2"}),
    testing::ParamLabel());

TEST(NpmRegistryAddress, RefusesWithTheTextShownToTheUser) {
    auto registry = npm_registry_address("ftp://registry.example");
    ASSERT_FALSE(registry.ok());
    EXPECT_EQ(
        registry.error(),
        "Invalid npm registry mirror: expected an http:// or https:// address without spaces or control "
        "characters.");
    EXPECT_FALSE(npm_registry_address("https://?a=1").ok());
    EXPECT_FALSE(npm_registry_address("https://x/\t").ok());
    EXPECT_FALSE(npm_registry_address("https://x/\x7F").ok());
    EXPECT_FALSE(npm_registry_address("https://x/\xE3\x80\x80").ok());  // ideographic space
}

}  // namespace
}  // namespace velmarinx
