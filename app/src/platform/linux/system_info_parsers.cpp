#include <algorithm>
#include <sstream>

#include "platform/linux/system_info_parsers.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

std::string decode_octal_escapes(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::all_of(field.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        field.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// Shell-style value of an os-release assignment: double or single quotes removed, backslash
// escapes inside double quotes taken literally.
std::string unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        const char quote = value.front();
        value = value.substr(1, value.size() - 2);
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
            out.push_back(value[i]);
        }
        return out;
    }
    return std::string(value);
}

}  // namespace

std::optional<std::string> pretty_name_from_os_release(std::string_view text) {
    std::istringstream lines{std::string(text)};
    std::optional<std::string> found;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        constexpr std::string_view key = "PRETTY_NAME=";
        if (line.rfind(key, 0) == 0) found = unquote(std::string_view(line).substr(key.size()));
    }
    if (!found || found->empty()) return std::nullopt;
    // The file is anyone's text; the name is shown and sent on as UTF-8.
    return lossy_utf8(*found);
}

std::vector<std::string> mount_points_from_mounts(std::string_view text) {
    std::vector<std::string> points;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        // The kernel escapes space, tab, line feed and backslash and separates the fields with
        // one space; any other control character (a vertical tab, a carriage return) is part of
        // the name.
        const auto device_end = line.find(' ');
        if (device_end == std::string::npos) continue;
        const auto point_start = device_end + 1;
        const auto point_end = std::min(line.find(' ', point_start), line.size());
        if (point_end == point_start) continue;
        std::string decoded =
            decode_octal_escapes(std::string_view(line).substr(point_start, point_end - point_start));
        points.erase(std::remove(points.begin(), points.end(), decoded), points.end());
        points.push_back(std::move(decoded));
    }
    return points;
}

}  // namespace velmarinx
