// The text helpers over any bytes: what children print and what users store.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "support/text.hpp"

namespace {

using namespace velmarinx;

// The first and last code points of valid UTF-8 text.
char32_t decode_at(std::string_view text, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(pos);
    std::size_t length = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? b0 : length == 2 ? b0 & 0x1F : length == 3 ? b0 & 0x0F : b0 & 0x07;
    for (std::size_t i = 1; i < length; ++i)
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    pos += length;
    return cp;
}

char32_t last_code_point(std::string_view text) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return decode_at(text, start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool valid = is_valid_utf8(bytes);

    // Lossy decoding: always UTF-8, the identity on UTF-8, and stable.
    std::string lossy = lossy_utf8(bytes);
    FUZZ_CHECK(is_valid_utf8(lossy));
    FUZZ_CHECK(valid == (lossy == bytes));
    FUZZ_CHECK(lossy_utf8(lossy) == lossy);

    // Trimming: a piece of the text, stable, and on UTF-8 without white space at either end.
    std::string trimmed = trim_unicode(bytes);
    FUZZ_CHECK(bytes.find(trimmed) != std::string_view::npos);
    FUZZ_CHECK(trim_unicode(trimmed) == trimmed);
    if (valid && !trimmed.empty()) {
        std::size_t pos = 0;
        FUZZ_CHECK(!is_unicode_space(decode_at(trimmed, pos)));
        FUZZ_CHECK(!is_unicode_space(last_code_point(trimmed)));
    }
    if (valid && trimmed.empty()) {
        for (std::size_t pos = 0; pos < bytes.size();)
            FUZZ_CHECK(is_unicode_space(decode_at(bytes, pos)));
    }

    // Case folding: UTF-8 stays UTF-8, folding twice is folding once, and it ignores case as
    // ASCII has it.
    std::string folded = fold_case(bytes);
    FUZZ_CHECK(valid == is_valid_utf8(folded));
    FUZZ_CHECK(fold_case(folded) == folded);
    std::string upper(bytes);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    FUZZ_CHECK(fold_case(upper) == folded);

    // Splitting and joining give the text back.
    FUZZ_CHECK(join(split(bytes, ':'), ":") == bytes);
    return 0;
}
