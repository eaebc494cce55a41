#include "platform/linux/environment_file_path_store.hpp"

#include <string_view>

#include "support/text.hpp"

namespace velmarinx {
namespace {

constexpr std::string_view kPrefix = "PATH=";
constexpr std::string_view kInherited = "${PATH}";

// Characters systemd's environment.d reader takes as quoting or escaping (a quote that leads the
// value starts a quoted one); written with a backslash, which that reader drops.
bool needs_backslash(char c) {
    return c == '\\' || c == '"' || c == '\'' || c == '`';
}

bool is_control(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// systemd ends a line at either character.
bool is_line_break(char c) {
    return c == '\n' || c == '\r';
}

}  // namespace

Result<std::string> user_path_line(const std::string& entries) {
    // The session's reader drops a file's variables from the first one that is not UTF-8 on.
    if (!is_valid_utf8(entries)) return Failure{"the entries are not valid UTF-8"};
    std::string line(kPrefix);
    for (char c : entries) {
        // A line break would start a new assignment of the user's choosing.
        if (is_control(c)) return Failure{"the entries hold a control character"};
        // After unescaping, the reader expands "$NAME" and "${NAME}"; "$$" is its literal "$". A
        // backslash would not do: it is gone before the expansion.
        if (c == '$') {
            line += '$';
        } else if (needs_backslash(c) || (c == ' ' && line.size() == kPrefix.size())) {
            // The reader skips white space before a value, but not an escaped one.
            line += '\\';
        }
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
    // As the session's reader does: white space before the value is not part of it.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (text.size() < kInherited.size() || text.substr(text.size() - kInherited.size()) != kInherited)
        return std::nullopt;
    text.remove_suffix(kInherited.size());
    if (text.empty()) return std::string();
    if (text.back() != ':') return std::nullopt;
    text.remove_suffix(1);

    // Anything not written by us has a meaning to the session that is not ours to guess.
    std::string entries;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // "\$" is a "$" that the session then expands.
            if (++i == text.size() || text[i] == '$') return std::nullopt;
        } else if (text[i] == '$') {
            if (++i == text.size() || text[i] != '$') return std::nullopt;
        } else if (needs_backslash(text[i])) {
            return std::nullopt;
        }
        entries += text[i];
    }
    // Entries the writer would refuse are never handed out: an edit of them could not be stored.
    if (!user_path_line(entries)) return std::nullopt;
    return entries;
}

std::optional<LineSpan> find_path_line(std::string_view content) {
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = start;
        while (end < content.size() && !is_line_break(content[end]))
            ++end;
        std::size_t text = start;
        while (text < end && (content[text] == ' ' || content[text] == '\t'))
            ++text;
        if (content.substr(text, end - text).starts_with(kPrefix)) return LineSpan{text, end - text};
        start = end + 1;
    }
    return std::nullopt;
}

std::string with_user_path_line(std::string_view content, std::string_view line) {
    std::string updated(content);
    if (auto span = find_path_line(content)) return updated.replace(span->start, span->length, line);
    if (!updated.empty() && !is_line_break(updated.back())) updated += '\n';
    updated.append(line);
    updated += '\n';
    return updated;
}

}  // namespace velmarinx
