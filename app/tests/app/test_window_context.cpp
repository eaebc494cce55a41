/*
 * Pins what build_window_context assembles from the built-in constants, the pixels of the embedded
 * window icon and the texts that parse_semantic_version accepts. The three parts share no state.
 * The expected values are written out here, so a changed product name, version, window size or
 * command set has to be changed in this test as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/window_context.hpp"
#include "framework/embedded_assets.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

TEST(WindowContext, BuiltFromTheConstants) {
    AppContext context = build_window_context(AssetTable());
    EXPECT_EQ(context.config.product_name, "VelmarinX-Full");
    EXPECT_EQ(context.config.version, "0.4.5");
    EXPECT_EQ(context.config.identifier, "com.dorvel.velmarinx");
    EXPECT_EQ(context.package.name, "VelmarinX-Full");
    EXPECT_EQ(context.package.version.text(), "0.4.5");
    EXPECT_EQ(context.config.dev_url, "http://localhost:1420/");
    EXPECT_EQ(context.config.bundle_icons,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                        "icons/icon.icns", "icons/icon.ico"}));

    // Stops the test on an empty list, where front() would be undefined.
    ASSERT_EQ(context.config.windows.size(), 1u);
    const WindowSettings& window = context.config.windows.front();
    // Compares addresses: main_window() has to return the list's own element, not an equal copy.
    EXPECT_EQ(&context.config.main_window(), &window);
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.title, "VelmarinX");
    EXPECT_EQ(window.width, 800);
    EXPECT_EQ(window.height, 600);
    EXPECT_TRUE(window.resizable && window.decorated && window.visible);
    EXPECT_FALSE(window.zoom_hotkeys);
    EXPECT_FALSE(window.private_browsing);

    EXPECT_TRUE(context.config.security_policy.starts_with(
        "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' "));
    // The framework's default sets: 90 commands.
    EXPECT_EQ(context.grant.allowed.size(), 90u);
}

TEST(WindowContext, WindowIconIsTheFirstIconImage) {
    auto icon = embedded_window_icon();
    // 16 by 16 pixels of four bytes make 1024 bytes.
    ASSERT_EQ(icon.size(), 16u * 16u * 4u);
    // A palette image with a 1-bit mask: every pixel fully shown or fully clear, and some of each.
    std::size_t clear = 0;
    // Byte 3 of each pixel is its alpha, so the loop visits 3, 7 and so on up to 1023, 256 pixels
    // in all.
    for (std::size_t i = 3; i < icon.size(); i += 4) {
        EXPECT_TRUE(icon[i] == 0 || icon[i] == 255);
        clear += icon[i] == 0;
    }
    // A count from 1 to 255 means that both clear and shown pixels occur.
    EXPECT_GT(clear, 0u);
    EXPECT_LT(clear, 256u);
}

struct VersionCase {
    std::string label;
    std::string text;
    bool parses;
};

class SemanticVersionParse : public ::testing::TestWithParam<VersionCase> {};

// Accepted text must come back unchanged from text(). "0.04.5" could not keep its zero once read
// as numbers, and it is refused with std::invalid_argument like the other malformed texts.
TEST_P(SemanticVersionParse, OnlyThreePlainNumbers) {
    if (GetParam().parses)
        EXPECT_EQ(parse_semantic_version(GetParam().text).text(), GetParam().text);
    else
        EXPECT_THROW(parse_semantic_version(GetParam().text), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SemanticVersionParse,
    ::testing::Values(VersionCase{"ours", "0.4.5", true}, VersionCase{"large", "10.20.300", true},
                      VersionCase{"two_parts", "0.4", false}, VersionCase{"four_parts", "0.4.5.0", false},
                      VersionCase{"pre_release", "0.4.5-beta", false},
                      VersionCase{"leading_zero", "0.04.5", false}, VersionCase{"empty_part", "0..5", false},
                      VersionCase{"sign", "+1.0.0", false}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
