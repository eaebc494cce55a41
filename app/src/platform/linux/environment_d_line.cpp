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
    // "PATH=:${PATH}" is not how no entries are written: to the session it puts an empty entry,
    // the working folder, first.
    if (text.empty()) return std::nullopt;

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
    // The file is split into assignments as systemd's environment.d reader splits it, not by
    // lines: a backslash before a line break carries a value, or a comment, on into the next
    // line, and a quoted value runs over line breaks to its closing quote. A "PATH=" line inside
    // either is not an assignment the session sees.
    enum class State {
        BeforeName,
        Name,
        BeforeValue,
        Value,
        ValueEscape,
        SingleQuoted,
        DoubleQuoted,
        DoubleQuotedEscape,
        Comment,
        CommentEscape
    };
    const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
    State state = State::BeforeName;
    std::size_t name_start = 0;
    std::size_t name_end = 0;  // after the name's last character that is not blank
    bool assigns_path = false;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        switch (state) {
            case State::BeforeName:
                if (c == '#' || c == ';') {
                    state = State::Comment;
                } else if (!is_blank(c) && !is_line_break(c)) {
                    state = State::Name;
                    name_start = i;
                    name_end = i + 1;
                }
                break;
            case State::Name:
                if (is_line_break(c)) {
                    state = State::BeforeName;
                } else if (c == '=') {
                    state = State::BeforeValue;
                    assigns_path = content.substr(name_start, name_end - name_start) == "PATH";
                } else if (!is_blank(c)) {
                    name_end = i + 1;
                }
                break;
            case State::BeforeValue:
            case State::Value:
                if (is_line_break(c)) {
                    if (assigns_path) return LineSpan{name_start, i - name_start};
                    state = State::BeforeName;
                } else if (c == '\\') {
                    state = State::ValueEscape;
                } else if (state == State::BeforeValue && c == '\'') {
                    state = State::SingleQuoted;
                } else if (state == State::BeforeValue && c == '"') {
                    state = State::DoubleQuoted;
                } else if (!is_blank(c)) {
                    state = State::Value;
                }
                break;
            case State::ValueEscape:
                state = State::Value;
                break;
            case State::SingleQuoted:
                // After the closing quote the reader takes the value as starting anew.
                if (c == '\'') state = State::BeforeValue;
                break;
            case State::DoubleQuoted:
                if (c == '"') state = State::BeforeValue;
                if (c == '\\') state = State::DoubleQuotedEscape;
                break;
            case State::DoubleQuotedEscape:
                state = State::DoubleQuoted;
                break;
            case State::Comment:
                if (c == '\\') state = State::CommentEscape;
                if (is_line_break(c)) state = State::BeforeName;
                break;
            case State::CommentEscape:
                state = State::Comment;
                break;
        }
    }
    // The end of the file ends an assignment in any state of its value, an open quote included.
    bool in_value = state != State::BeforeName && state != State::Name && state != State::Comment &&
                    state != State::CommentEscape;
    if (in_value && assigns_path) return LineSpan{name_start, content.size() - name_start};
    return std::nullopt;
}

std::optional<std::string> with_user_path_line(std::string_view content, std::string_view line) {
    std::string updated(content);
    if (auto span = find_path_line(content)) {
        updated.replace(span->start, span->length, line);
    } else {
        if (!updated.empty() && !is_line_break(updated.back())) updated += '\n';
        updated.append(line);
        updated += '\n';
    }
    // Added after an open quote or a trailing backslash, the line would be part of the user's
    // last value or comment, and the session would never see it.
    auto written = find_path_line(updated);
    if (!written || std::string_view(updated).substr(written->start, written->length) != line)
        return std::nullopt;
    return updated;
}

}  // namespace velmarinx
