/*
 * Runs the asset server over the front end that is really built into the program and checks that
 * the page, its script and its style sheets fit together. The fixture sorts the embedded keys into
 * scripts and styles, and the tests then fetch each through serve_asset with the policy the
 * program would use. The script is hashed again from the bytes served, and that hash must stand in
 * the policy sent with the page.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "app/app_context.hpp"
#include "app/build_constants.hpp"
#include "framework/asset_serving.hpp"
#include "framework/embedded_assets.hpp"
#include "framework/page_policy.hpp"
#include "support/sha256.hpp"

namespace velmarinx {
namespace {

// Computed apart from the embedder (our own SHA-256, not GLib's), so a wrong hash in the build
// step cannot agree with itself here.
std::string sha256_source(const std::string& bytes) {
    Sha256 hasher;
    hasher.update(bytes);
    const Sha256::Digest digest = hasher.finish();
    // GLib allocates the encoded text and the caller owns it, hence the g_free once it has been
    // copied into the string.
    gchar* encoded = g_base64_encode(digest.data(), digest.size());
    std::string source = std::string("'sha256-") + encoded + "'";
    g_free(encoded);
    return source;
}

// The front end as this build embeds it: the page, one module script and its style sheet.
class EmbeddedFrontEnd : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, so the tests can call scripts.front()
    // without checking for an empty list.
    void SetUp() override {
        for (const EmbeddedFile& f : table.entries()) {
            if (f.key.ends_with(".js")) scripts.emplace_back(f.key);
            if (f.key.ends_with(".css")) styles.emplace_back(f.key);
        }
        ASSERT_EQ(scripts.size(), 1u) << "the page policy hashes one main script";
        ASSERT_FALSE(styles.empty());
    }

    const AssetTable table = embedded_asset_table();
    // This base policy holds no script hash; serve_asset adds it when it serves the page.
    const std::string policy = page_security_policy(std::string(kMakerSite));
    std::vector<std::string> scripts;
    std::vector<std::string> styles;
};

TEST_F(EmbeddedFrontEnd, PageCarriesThePolicyWithTheServedScriptsHash) {
    auto script = serve_asset(table, scripts.front(), policy);
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(script->content_type, "text/javascript");
    EXPECT_FALSE(script->security_policy.has_value());

    const std::string hash = sha256_source(script->body);
    // The prefix 'sha256- takes 8 characters, the Base64 of 32 bytes takes 44 and the closing
    // quote 1, which makes 53.
    EXPECT_EQ(hash.size(), 53u);
    // A path that names no embedded file, such as /dashboard, is answered with the index page, so
    // reloading on a page route still works.
    for (std::string path : {"/", "/index.html", "/dashboard"}) {
        auto page = serve_asset(table, path, policy);
        ASSERT_TRUE(page.has_value()) << path;
        EXPECT_EQ(page->key, "/index.html");
        EXPECT_EQ(page->content_type, "text/html");
        EXPECT_EQ(page->security_policy,
                  "default-src 'self'; script-src 'self' " + hash +
                      "; style-src 'self' 'unsafe-inline'; img-src 'self' " + std::string(kMakerSite) +
                      "; connect-src 'self' ipc: velmarinx://ipc " + std::string(kMakerSite))
            << path;
    }
}

TEST_F(EmbeddedFrontEnd, PageRefersToTheEmbeddedScriptAndStyles) {
    auto page = serve_asset(table, "/", policy);
    ASSERT_TRUE(page.has_value());
    // The build may name the script anew, so the page is searched for the key found in the table
    // rather than for a fixed name.
    EXPECT_NE(page->body.find("src=\"" + scripts.front() + "\""), std::string::npos);
    EXPECT_EQ(page->body.find("<script>"), std::string::npos) << "no inline script";
    for (const std::string& style : styles) {
        auto served = serve_asset(table, style, policy);
        ASSERT_TRUE(served.has_value());
        EXPECT_EQ(served->content_type, "text/css");
        EXPECT_FALSE(served->security_policy.has_value());
    }
}

}  // namespace
}  // namespace velmarinx
