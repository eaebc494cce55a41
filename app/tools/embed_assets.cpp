// velmarinx-embed DIST_DIR ICON_ICO OUT_CPP
//
// Build step: turns the front end's build output into a C++ table of Brotli-compressed files
// with the SHA-256 sources of its pages' scripts for the page policy, and decodes the first image of
// the icon file into the window's RGBA icon.
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes compress(const Bytes& plain) {
    std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
    if (size == 0) size = plain.size() + 1024;
    Bytes out(size);
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                               plain.data(), &size, out.data()))
        throw std::runtime_error("brotli compression failed");
    out.resize(size);
    return out;
}

// "'sha256-<standard base64>'" of the bytes.
std::string sha256_source(const Bytes& plain) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, plain.data(), static_cast<gssize>(plain.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* encoded = g_base64_encode(digest, length);
    std::string source = std::string("'sha256-") + encoded + "'";
    g_free(encoded);
    return source;
}

// The scripts a page loads itself ("/assets/index-x.js" of <script ... src="/assets/index-x.js">).
// Only these are hashed into the policy: the chunks they fetch later come from the app's origin,
// which the policy admits as 'self', and listing every chunk would only lengthen the header.
std::vector<std::string> page_script_keys(const Bytes& html) {
    const std::string text(html.begin(), html.end());
    std::vector<std::string> keys;
    for (std::size_t tag = text.find("<script"); tag != std::string::npos;
         tag = text.find("<script", tag + 1)) {
        const std::size_t end = text.find('>', tag);
        const std::size_t src = text.find(" src=\"", tag);
        if (end == std::string::npos || src == std::string::npos || src > end) continue;
        const std::size_t start = src + 6;
        const std::size_t close = text.find('"', start);
        if (close == std::string::npos || close > end) continue;
        keys.push_back(text.substr(start, close - start));
    }
    return keys;
}

std::uint32_t le32(const Bytes& b, std::size_t at) {
    if (at + 4 > b.size()) throw std::runtime_error("icon file is truncated");
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t le16(const Bytes& b, std::size_t at) {
    if (at + 2 > b.size()) throw std::runtime_error("icon file is truncated");
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The first image of an ICO file as 16 x 16 RGBA, rows top down. It must be a bitmap of 8 bits
// (a palette) or 32 bits a pixel with its 1-bit mask.
Bytes first_icon_image(const Bytes& ico) {
    constexpr int kSize = 16;
    if (le16(ico, 2) != 1 || le16(ico, 4) == 0) throw std::runtime_error("not an icon file");
    const std::size_t at = le32(ico, 6 + 12);
    const std::uint32_t header = le32(ico, at);
    const auto width = static_cast<std::int32_t>(le32(ico, at + 4));
    const auto height = static_cast<std::int32_t>(le32(ico, at + 8)) / 2;
    const int bits = le16(ico, at + 14);
    if (width != kSize || height != kSize) throw std::runtime_error("the first icon image is not 16 x 16");
    if (bits != 8 && bits != 32) throw std::runtime_error("the first icon image is neither 8 nor 32 bits");

    std::size_t palette = at + header;
    std::uint32_t colours = le32(ico, at + 32);
    if (bits == 8 && colours == 0) colours = 256;
    const std::size_t pixels = palette + (bits == 8 ? colours * 4 : 0);
    const std::size_t row = ((static_cast<std::size_t>(kSize) * bits + 31) / 32) * 4;
    const std::size_t mask = pixels + row * kSize;
    const std::size_t mask_row = ((kSize + 31) / 32) * 4;
    if (mask + mask_row * kSize > ico.size()) throw std::runtime_error("icon file is truncated");

    Bytes rgba(static_cast<std::size_t>(kSize * kSize * 4));
    for (int y = 0; y < kSize; ++y) {
        const std::size_t source_row = static_cast<std::size_t>(kSize - 1 - y);  // bitmaps are bottom up
        for (int x = 0; x < kSize; ++x) {
            std::uint8_t* out = &rgba[static_cast<std::size_t>((y * kSize + x) * 4)];
            const bool transparent =
                (ico[mask + source_row * mask_row + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
            if (bits == 8) {
                const std::size_t entry =
                    palette + ico[pixels + source_row * row + static_cast<std::size_t>(x)] * 4u;
                out[0] = ico.at(entry + 2);
                out[1] = ico.at(entry + 1);
                out[2] = ico.at(entry);
                out[3] = transparent ? 0 : 255;
            } else {
                const std::size_t p = pixels + source_row * row + static_cast<std::size_t>(x) * 4;
                out[0] = ico[p + 2];
                out[1] = ico[p + 1];
                out[2] = ico[p];
                out[3] = transparent ? 0 : ico[p + 3];
            }
        }
    }
    return rgba;
}

std::string cpp_string(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

void write_array(std::ostream& out, const std::string& name, const Bytes& bytes) {
    out << "alignas(16) const std::uint8_t " << name << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out << "\n";
        out << static_cast<unsigned>(bytes[i]) << ",";
    }
    out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: velmarinx-embed DIST_DIR ICON_ICO OUT_CPP\n";
        return 2;
    }
    try {
        const fs::path dist = argv[1];
        if (!fs::is_regular_file(dist / "index.html"))
            throw std::runtime_error((dist / "index.html").string() +
                                     " is missing: build the front end first");

        std::map<std::string, Bytes> plain_by_key;
        for (const auto& entry : fs::recursive_directory_iterator(dist)) {
            if (!entry.is_regular_file()) continue;
            plain_by_key["/" + fs::relative(entry.path(), dist).generic_string()] = read_file(entry.path());
        }

        std::ostringstream out;
        out << "// Generated by velmarinx-embed from the front end's build output. Do not edit.\n"
            << "#include <array>\n#include <cstdint>\n\n#include \"framework/embedded_assets.hpp\"\n\n"
            << "namespace velmarinx {\nnamespace {\n\n";

        std::map<std::string, std::string> array_of_stored;  // identical files share one stored value
        std::vector<std::pair<std::string, std::string>> file_rows;
        std::vector<std::string> script_hashes;
        std::vector<std::string> pages;
        std::vector<std::string> page_scripts;
        for (const auto& [key, plain] : plain_by_key)
            if (key.ends_with(".html"))
                for (const std::string& script : page_script_keys(plain))
                    page_scripts.push_back(script);
        for (const auto& [key, plain] : plain_by_key) {
            Bytes stored = compress(plain);
            auto [it, added] =
                array_of_stored.try_emplace(std::string(stored.begin(), stored.end()),
                                            "kStored" + std::to_string(array_of_stored.size()));
            if (added) write_array(out, it->second, stored);
            file_rows.emplace_back(key, it->second);
            if (std::find(page_scripts.begin(), page_scripts.end(), key) != page_scripts.end())
                script_hashes.push_back(sha256_source(plain));
            if (key.ends_with(".html")) pages.push_back(key);
        }
        write_array(out, "kWindowIcon", first_icon_image(read_file(argv[2])));

        out << "\nconst std::array<EmbeddedFile, " << file_rows.size() << "> kFiles{{\n";
        for (const auto& [key, array] : file_rows)
            out << "    {" << cpp_string(key) << ", {" << array << ", sizeof " << array << "}},\n";
        out << "}};\n\n}  // namespace\n\nAssetTable embedded_asset_table() {\n    std::vector<PageHash> "
               "global{\n";
        for (const auto& source : script_hashes)
            out << "        {PageHash::Kind::Script, " << cpp_string(source) << "},\n";
        out << "    };\n    std::map<std::string, std::vector<PageHash>, std::less<>> pages{\n";
        for (const auto& page : pages)
            out << "        {" << cpp_string(page) << ", {}},\n";
        out << "    };\n    return AssetTable(kFiles, std::move(global), std::move(pages));\n}\n\n"
            << "std::span<const std::uint8_t> embedded_window_icon() {\n    return kWindowIcon;\n}\n\n"
            << "}  // namespace velmarinx\n";

        // Rewrite only on change, so an unchanged front end does not recompile the table.
        const fs::path target = argv[3];
        std::string text = out.str();
        if (fs::exists(target)) {
            Bytes old = read_file(target);
            if (std::string(old.begin(), old.end()) == text) return 0;
        }
        std::ofstream file(target, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file) throw std::runtime_error("cannot write " + target.string());
    } catch (const std::exception& e) {
        std::cerr << "velmarinx-embed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
