/*
 * Builds small HTML pages that send a browser on to an address, writes them to a folder and clears
 * old ones out. A page's name is a fixed prefix, random hex digits and a fixed suffix; the sweep
 * knows pages by that prefix and suffix alone, so writer and sweep must keep using the same two
 * constants. The functions share no other state.
 */
#include "platform/linux/hand_off_page.hpp"

#include <array>
#include <cstdio>
#include <system_error>

#include "platform/file_handle.hpp"
#include "platform/secure_random.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPagePrefix = "open-";
constexpr std::string_view kSuffix = ".html";

// Works byte by byte on the input, so the "&" of an entity just added is never escaped again: a&b"
// becomes a&amp;b&quot;.
std::string html_attribute(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

bool is_hand_off_page(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.starts_with(kPagePrefix) && name.ends_with(kSuffix);
}

}  // namespace

bool needs_hand_off_page(std::string_view url) {
    const auto fragment = url.find('#');
    // The search starts at the "#", so a token in the query does not count: "/?token=a#top" gives
    // false.
    return fragment != std::string_view::npos && url.find("token=", fragment) != std::string_view::npos;
}

std::string hand_off_page_html(std::string_view url) {
    const std::string address = html_attribute(url);
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"refresh\" content=\"0;url=" +
           address +
           "\">\n"
           "</head>\n"
           "<body><p><a href=\"" +
           address + "\">Continue</a></p></body></html>\n";
}

std::string file_url(const fs::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Unsigned, since a negative char would make c >> 4 index before kHex. A blank (0x20) gives
    // "%20".
    for (unsigned char c : file.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

Result<fs::path> write_hand_off_page(const fs::path& folder, std::string_view url) {
    // 12 bytes become 24 hex digits in the name.
    std::array<std::uint8_t, 12> random{};
    if (auto filled = fill_secure_random(random); !filled) return Failure{filled.error()};
    std::string name(kPagePrefix);
    for (auto byte : random) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        name += hex;
    }
    name += kSuffix;
    const fs::path page = folder / name;
    auto file = create_fresh_file(page);
    if (!file) return Failure{file.error()};
    const std::string html = hand_off_page_html(url);
    // fwrite may only fill the buffer; the flush brings a full disk to light before the path is
    // returned.
    if (std::fwrite(html.data(), 1, html.size(), file.value().get()) != html.size() ||
        std::fflush(file.value().get()) != 0) {
        file.value().reset();
        // A failed removal is dropped, so that the caller hears of the write that failed.
        std::error_code ignored;
        fs::remove(page, ignored);
        return Failure{std::string("cannot write ") + page.string()};
    }
    return page;
}

void remove_hand_off_pages_older_than(const fs::path& folder, std::chrono::milliseconds age) {
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    // A folder that cannot be opened ends the loop before its first round, and a failed step ends
    // it early; neither is reported.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!is_hand_off_page(it->path())) continue;
        std::error_code ignored;
        auto written = fs::last_write_time(it->path(), ignored);
        // A page exactly `age` old stays, as does one whose time cannot be read.
        if (!ignored && now - written > age) fs::remove(it->path(), ignored);
    }
}

}  // namespace velmarinx
