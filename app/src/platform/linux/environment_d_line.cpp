#include "platform/linux/environment_file_path_store.hpp"

#include <string_view>

namespace velmarinx {
namespace {

constexpr std::string_view kPrefix = "PATH=";
constexpr std::string_view kInherited = "${PATH}";

// Characters the session's environment reader would expand or unquote; written escaped.
bool needs_escape(char c) {
    return c == '\\' || c == '$' || c == '"' || c == '\'' || c == '`';
}

}  // namespace

std::optional<std::string> user_path_line(const std::string& entries) {
    std::string line(kPrefix);
    for (char c : entries) {
        auto byte = static_cast<unsigned char>(c);
        // A line break would start a new assignment of the user's choosing.
        if (byte < 0x20 || byte == 0x7F) return std::nullopt;
        if (needs_escape(c)) line += '\\';
        line += c;
    }
    if (!entries.empty()) line += ':';
    line += kInherited;
    return line;
}

std::optional<std::string> entries_from_user_path_line(const std::string& line) {
    std::string_view text(line);
    if (text.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    text.remove_prefix(kPrefix.size());
    if (text.size() < kInherited.size() || text.substr(text.size() - kInherited.size()) != kInherited)
        return std::nullopt;
    text.remove_suffix(kInherited.size());
    if (text.empty()) return std::string();
    if (text.back() != ':') return std::nullopt;
    text.remove_suffix(1);

    std::string entries;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (++i == text.size()) return std::nullopt;
        } else if (needs_escape(text[i])) {
            return std::nullopt;  // not written by us: its meaning to the session is not ours to guess
        }
        entries += text[i];
    }
    return entries;
}

}  // namespace velmarinx
