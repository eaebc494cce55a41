#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "app/build_constants.hpp"
#include "app/window_context.hpp"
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
    gchar* encoded = g_base64_encode(digest.data(), digest.size());
    std::string source = std::string("'sha256-") + encoded + "'";
    g_free(encoded);
    return source;
}

// The front end as this build embeds it: the page, the one module script it loads itself, the
// chunks that script fetches later, and the style sheets.
class EmbeddedFrontEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        auto page = table.find("/index.html");
        ASSERT_TRUE(page.has_value());
        for (const EmbeddedFile& f : table.entries()) {
            if (f.key.ends_with(".js")) {
                const bool loaded_by_page =
                    page->find("src=\"" + std::string(f.key) + "\"") != std::string::npos;
                (loaded_by_page ? main_scripts : chunks).emplace_back(f.key);
            }
            if (f.key.ends_with(".css")) styles.emplace_back(f.key);
        }
        ASSERT_EQ(main_scripts.size(), 1u) << "the page loads one main script, which the policy hashes";
        ASSERT_FALSE(styles.empty());
    }

    const AssetTable table = embedded_asset_table();
    const std::string policy = page_security_policy(std::string(kMakerSite));
    std::vector<std::string> main_scripts;
    std::vector<std::string> chunks;
    std::vector<std::string> styles;
};

TEST_F(EmbeddedFrontEnd, PageCarriesThePolicyWithTheMainScriptsHashAlone) {
    auto script = serve_asset(table, main_scripts.front(), policy);
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(script->content_type, "text/javascript");
    EXPECT_FALSE(script->security_policy.has_value());

    const std::string hash = sha256_source(script->body);
    EXPECT_EQ(hash.size(), 53u);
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
    EXPECT_NE(page->body.find("src=\"" + main_scripts.front() + "\""), std::string::npos);
    EXPECT_EQ(page->body.find("<script>"), std::string::npos) << "no inline script";
    for (const std::string& style : styles) {
        auto served = serve_asset(table, style, policy);
        ASSERT_TRUE(served.has_value());
        EXPECT_EQ(served->content_type, "text/css");
        EXPECT_FALSE(served->security_policy.has_value());
    }
}

TEST_F(EmbeddedFrontEnd, ChunksTheMainScriptFetchesAreServedAsScriptsOfTheAppsOrigin) {
    // The page fetches the other screens and the other language later; each must be there, as a
    // script, for 'self' to admit it.
    EXPECT_FALSE(chunks.empty()) << "the first screen's code and one language only at start";
    for (const std::string& chunk : chunks) {
        auto served = serve_asset(table, chunk, policy);
        ASSERT_TRUE(served.has_value()) << chunk;
        EXPECT_EQ(served->content_type, "text/javascript") << chunk;
        EXPECT_FALSE(served->security_policy.has_value()) << chunk;

        // Named by another script of the page, which fetches it by that name.
        const std::string name = chunk.substr(chunk.rfind('/') + 1);
        bool named = false;
        for (const auto& scripts : {main_scripts, chunks})
            for (const std::string& other : scripts)
                if (other != chunk && table.find(other)->find(name) != std::string::npos) named = true;
        EXPECT_TRUE(named) << chunk;
    }
}

}  // namespace
}  // namespace velmarinx
