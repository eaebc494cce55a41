/*
 * Checks how a request path turns into an embedded file with its content type and security policy,
 * along with the URL and Brotli helpers around that step. FixtureTable compresses a few small
 * files into an AssetTable and gives it page hashes; serve_asset is then asked for paths and its
 * answer compared with a table of cases. The expected headers are built with merge_page_hashes
 * from the same base policy, so these cases test which hashes a page gets, not the header's
 * wording.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/asset_serving.hpp"
#include "framework/page_policy.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The size variable goes in as the buffer's capacity and comes back as the number of bytes
// written, so the buffer is cut to it. Left uncut, the spare bytes would count as data after the
// stream.
Bytes brotli(const std::string& plain) {
    std::size_t size = BrotliEncoderMaxCompressedSize(plain.size()) + 16;
    Bytes out(size);
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                          reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data());
    out.resize(size);
    return out;
}

const std::string kPage = "<!doctype html><html><body><div id=\"root\"></div></body></html>";
const std::string kDocsPage = "<!DOCTYPE html><title>docs</title>";
// The explicit length takes exactly the eight bytes of the PNG signature; the text after it is not
// real image data.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";

// A small build output: the page, a script, a style sheet, an image under two names, a page in
// a folder, files whose extension says one thing, and one stored value that does not decode.
class FixtureTable {
  public:
    FixtureTable() {
        add("/index.html", brotli(kPage));
        add("/assets/app-1.js", brotli("console.log(1);"));
        add("/assets/app-1.css", brotli("body{}"));
        add("/logo.png", brotli(kPng));
        add("/assets/logo-9.png", brotli(kPng));
        add("/docs/index.html", brotli(kDocsPage));
        add("/about.html", brotli(kDocsPage));
        add("/data.json", brotli("{}"));
        add("/LICENSE", brotli("text"));
        add("/notes.xyz", brotli("plain words"));
        add("/broken.js", Bytes{0x1b, 0xff, 0xff, 0xff, 0x00});
        add("/caf\xC3\xA9.txt", brotli("accent"));
        std::vector<EmbeddedFile> files;
        for (const auto& [key, stored] : stored_)
            files.push_back(EmbeddedFile{key, stored});
        // The first hash list applies to pages in general, the map adds hashes for single pages.
        // So /docs/index.html gets both the script and the style hash, while /about.html, which is
        // not in the map, gets the script hash alone.
        table_ = AssetTable(
            files, {{PageHash::Kind::Script, "'sha256-AAAA'"}},
            {{"/index.html", {}}, {"/docs/index.html", {{PageHash::Kind::Style, "'sha256-BBBB'"}}}});
    }
    const AssetTable& table() const { return table_; }

  private:
    void add(std::string key, Bytes stored) { stored_.emplace(std::move(key), std::move(stored)); }
    // Declared before table_ and so destroyed after it: the keys and bytes the table was built
    // from last as long as the table.
    std::map<std::string, Bytes> stored_;
    AssetTable table_;
};

// Constants in one file are initialised from top to bottom, so kPolicy must stay above the headers
// built from it.
const std::string kPolicy = page_security_policy("https://site.test");
const std::string kIndexHeader = merge_page_hashes(kPolicy, {{PageHash::Kind::Script, "'sha256-AAAA'"}});

struct ServeCase {
    std::string label;
    std::string request;
    std::string served_key;
    std::string content_type;
    // Empty when the file goes out without a policy. /notes.xyz is served as text/html yet has
    // none, so the content type alone does not decide it.
    std::optional<std::string> policy;
};

class ServeAsset : public ::testing::TestWithParam<ServeCase> {};

TEST_P(ServeAsset, FindsTheFileItsTypeAndItsPolicy) {
    // Built once on the first case and shared by the later ones, which only read it.
    static const FixtureTable fixture;
    const ServeCase& c = GetParam();
    auto served = serve_asset(fixture.table(), c.request, kPolicy);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->key, c.served_key);
    EXPECT_EQ(served->content_type, c.content_type);
    EXPECT_EQ(served->security_policy, c.policy);
}

const std::string kDocsHeader = merge_page_hashes(
    kPolicy, {{PageHash::Kind::Script, "'sha256-AAAA'"}, {PageHash::Kind::Style, "'sha256-BBBB'"}});

// A path without a file of its own is tried in other forms: /about finds /about.html, /docs finds
// /docs/index.html, and /dashboard ends at /index.html. The same fallback answers a missing image
// and a file that does not decode, so the reply is then the page as text/html. Escapes are decoded
// before the lookup: %2F becomes a slash, while %FF is not valid UTF-8 and leads to the page.
INSTANTIATE_TEST_SUITE_P(
    Paths, ServeAsset,
    ::testing::Values(
        ServeCase{"root", "/", "/index.html", "text/html", kIndexHeader},
        ServeCase{"empty", "", "/index.html", "text/html", kIndexHeader},
        ServeCase{"page", "/index.html", "/index.html", "text/html", kIndexHeader},
        ServeCase{"script", "/assets/app-1.js", "/assets/app-1.js", "text/javascript", std::nullopt},
        ServeCase{"style", "/assets/app-1.css", "/assets/app-1.css", "text/css", std::nullopt},
        ServeCase{"route_falls_back_to_page", "/dashboard", "/index.html", "text/html", kIndexHeader},
        ServeCase{"nested_route", "/wizard/node-install", "/index.html", "text/html", kIndexHeader},
        ServeCase{"key_case_differs", "/INDEX.HTML", "/index.html", "text/html", kIndexHeader},
        ServeCase{"html_appended", "/about", "/about.html", "text/html", kIndexHeader},
        ServeCase{"folder_index", "/docs", "/docs/index.html", "text/html", kDocsHeader},
        ServeCase{"folder_with_slash", "/docs/", "/docs/index.html", "text/html", kDocsHeader},
        ServeCase{"image_by_bytes", "/logo.png", "/logo.png", "image/png", std::nullopt},
        ServeCase{"json", "/data.json", "/data.json", "application/json", std::nullopt},
        ServeCase{"no_extension", "/LICENSE", "/LICENSE", "application/octet-stream", std::nullopt},
        ServeCase{"unknown_extension", "/notes.xyz", "/notes.xyz", "text/html", std::nullopt},
        ServeCase{"missing_image_gets_page", "/missing.png", "/index.html", "text/html", kIndexHeader},
        ServeCase{"undecodable_falls_back", "/broken.js", "/index.html", "text/html", kIndexHeader},
        ServeCase{"percent_escapes", "/caf%C3%A9.txt", "/caf\xC3\xA9.txt", "text/plain", std::nullopt},
        ServeCase{"escaped_slash", "/assets%2Fapp-1.js", "/assets/app-1.js", "text/javascript", std::nullopt},
        ServeCase{"invalid_utf8_escape", "/%FF.js", "/index.html", "text/html", kIndexHeader}),
    testing::ParamLabel());

TEST(ServeAsset, IdenticalFilesGiveIdenticalBytes) {
    static const FixtureTable fixture;
    auto a = serve_asset(fixture.table(), "/logo.png", kPolicy);
    auto b = serve_asset(fixture.table(), "/assets/logo-9.png", kPolicy);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->body, kPng);
    EXPECT_EQ(a->body, b->body);
}

// Without /index.html the fallback has nowhere to end, so the result is empty and callers must
// check it.
TEST(ServeAsset, NothingWithoutThePage) {
    std::vector<EmbeddedFile> none;
    EXPECT_FALSE(serve_asset(AssetTable(none, {}, {}), "/", kPolicy).has_value());
}

struct PathCase {
    std::string label;
    std::string url;
    std::string path;
};

class UrlPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(UrlPath, KeepsOnlyThePath) {
    EXPECT_EQ(url_path(GetParam().url), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Urls, UrlPath,
                         ::testing::Values(PathCase{"root", "velmarinx://app/", "/"},
                                           PathCase{"no_slash", "velmarinx://app", ""},
                                           PathCase{"query", "velmarinx://app/a/b.js?v=1", "/a/b.js"},
                                           PathCase{"fragment", "velmarinx://app/x#y", "/x"},
                                           PathCase{"escapes_kept", "velmarinx://app/a%20b", "/a%20b"}),
                         testing::ParamLabel());

// One byte after a complete stream and a stream cut two bytes short both give nothing, never
// partial text.
TEST(BrotliDecompress, RejectsTrailingBytesAndTruncation) {
    Bytes whole = brotli("some text that compresses");
    EXPECT_EQ(brotli_decompress(whole), "some text that compresses");
    Bytes extra = whole;
    extra.push_back(0);
    EXPECT_FALSE(brotli_decompress(extra).has_value());
    Bytes cut(whole.begin(), whole.end() - 2);
    EXPECT_FALSE(brotli_decompress(cut).has_value());
}

TEST(BrotliDecompress, LargerThanTheWorkingBuffers) {
    // Comes to about 98,000 bytes. The numbers do not repeat for 10007 terms, which keeps the
    // compressed form from shrinking to a few bytes, and i * 7919 peaks near 158 million, within
    // int.
    std::string plain;
    for (int i = 0; i < 20000; ++i)
        plain += std::to_string(i * 7919 % 10007) + ",";
    EXPECT_EQ(brotli_decompress(brotli(plain)), plain);
}

}  // namespace
}  // namespace velmarinx
