// Addresses the page asks the app origin for: any URL, any escaping.
#include <brotli/encode.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/asset_serving.hpp"
#include "framework/page_policy.hpp"
#include "fuzz_check.hpp"
#include "support/text.hpp"

namespace {

using velmarinx::AssetTable;
using velmarinx::EmbeddedFile;
using velmarinx::PageHash;
using Bytes = std::vector<std::uint8_t>;

Bytes brotli(std::string_view plain) {
    std::size_t size = BrotliEncoderMaxCompressedSize(plain.size()) + 16;
    Bytes out(size);
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                          reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data());
    out.resize(size);
    return out;
}

// A build output like the front end's: the page, hashed scripts and styles, images, a page in a
// folder, a name that is not ASCII, and one stored value that does not decode.
struct Fixture {
    std::map<std::string, std::string> plain{
        {"/index.html", "<!doctype html><html><body><div id=\"root\"></div></body></html>"},
        {"/assets/index-3f2a.js", "console.log(1);"},
        {"/assets/index-9c1b.css", "body{margin:0}"},
        {"/logo.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels"},
        {"/docs/index.html", "<!DOCTYPE html><title>docs</title>"},
        {"/about.html", "<html></html>"},
        {"/caf\xC3\xA9.txt", "accent"},
    };
    std::map<std::string, Bytes> stored;
    AssetTable table;

    Fixture() {
        for (const auto& [key, text] : plain)
            stored.emplace(key, brotli(text));
        stored.emplace("/broken.js", Bytes{0x1b, 0xff, 0xff, 0xff, 0x00});
        std::vector<EmbeddedFile> files;
        for (const auto& [key, bytes] : stored)
            files.push_back(EmbeddedFile{key, bytes});
        table = AssetTable(files, {{PageHash::Kind::Script, "'sha256-AAAA'"}},
                           {{"/docs/index.html", {{PageHash::Kind::Style, "'sha256-BBBB'"}}}});
    }
};

const std::string kPolicy = velmarinx::page_security_policy("https://example.com");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fixture fixture;
    std::string_view url(reinterpret_cast<const char*>(data), size);

    std::string path = velmarinx::url_path(url);
    FUZZ_CHECK(path.find_first_of("?#") == std::string::npos);
    FUZZ_CHECK(velmarinx::is_valid_utf8(velmarinx::decode_path(url)));

    for (std::string_view request : {std::string_view(path), url}) {
        auto served = velmarinx::serve_asset(fixture.table, request, kPolicy);
        // The page is always there to fall back on.
        FUZZ_CHECK(served.has_value());
        // Only files of the build output are served, with their own bytes.
        auto known = fixture.plain.find(served->key);
        FUZZ_CHECK(known != fixture.plain.end());
        FUZZ_CHECK(served->body == known->second);
        FUZZ_CHECK(!served->content_type.empty());
        // Every page carries the page policy; nothing else does.
        FUZZ_CHECK(served->security_policy.has_value() == served->key.ends_with(".html"));
    }
    return 0;
}
