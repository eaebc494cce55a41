#include "support/utf8_path.hpp"

#include "support/text.hpp"

namespace velmarinx {

std::filesystem::path path_from_utf8(std::string_view text) {
#ifdef _WIN32
    // Windows names are UTF-16, so bytes that are not UTF-8 have no name there (the conversion
    // would throw); they become replacement characters, as utf8_from_path shows them anyway.
    const std::string valid = lossy_utf8(text);
    return std::filesystem::path(std::u8string(valid.begin(), valid.end()));
#else
    // Linux names are bytes: a folder whose name is not UTF-8 stays reachable.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#endif
}

std::string utf8_from_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return lossy_utf8(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

}  // namespace velmarinx
