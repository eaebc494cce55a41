#include "support/utf8_path.hpp"

#include "support/text.hpp"

namespace velmarinx {

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_from_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return lossy_utf8(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

}  // namespace velmarinx
