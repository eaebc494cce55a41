#pragma once

#include <optional>
#include <string>
#include <string_view>

// How a new session reads an environment.d file, modelled on systemd's reader as its manual and
// its behaviour describe it, to hold the Path store's reading against: assignments
// "NAME=VALUE", names trimmed of blanks; "#" or ";" starts a comment; a backslash escapes the
// next character and before a line break joins the next line (in a comment too); '...' keeps
// everything up to the closing quote, line breaks included; "..." does too, but a backslash
// before one of $ \ " ` or a line break escapes it and stays before any other character; blanks
// before a value and unescaped ones after it are dropped; then "$$" is a literal "$" and
// "${PATH}" the PATH the session had before.
namespace session_model {

struct PathAssignment {
    bool found = false;
    // The value it gives PATH, `inherited` standing for the PATH before it; none when the value
    // expands anything else, which the model does not follow.
    std::optional<std::string> value;
};

// The first assignment of PATH in `content`.
inline PathAssignment first_path_assignment(std::string_view content, std::string_view inherited) {
    enum class State {
        BeforeName,
        Name,
        BeforeValue,
        Value,
        ValueEscape,
        Single,
        Double,
        DoubleEscape,
        Comment,
        CommentEscape
    };
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const auto line_break = [](char c) { return c == '\n' || c == '\r'; };
    State state = State::BeforeName;
    std::string name;
    std::string value;
    std::size_t kept = 0;  // the value's length up to its last character that is not a plain blank
    std::optional<std::string> raw;

    auto end_assignment = [&]() {
        while (!name.empty() && blank(name.back()))
            name.pop_back();
        if (name == "PATH" && !raw) raw = value.substr(0, kept);
        name.clear();
        value.clear();
        kept = 0;
    };
    auto keep = [&](char c) {
        value += c;
        kept = value.size();
    };

    for (char c : content) {
        if (raw) break;
        switch (state) {
            case State::BeforeName:
                if (c == '#' || c == ';') {
                    state = State::Comment;
                } else if (!blank(c) && !line_break(c)) {
                    state = State::Name;
                    name = c;
                }
                break;
            case State::Name:
                if (line_break(c)) {
                    state = State::BeforeName;
                    name.clear();
                } else if (c == '=') {
                    state = State::BeforeValue;
                } else {
                    name += c;
                }
                break;
            case State::BeforeValue:
                if (line_break(c)) {
                    end_assignment();
                    state = State::BeforeName;
                } else if (c == '\'') {
                    state = State::Single;
                } else if (c == '"') {
                    state = State::Double;
                } else if (c == '\\') {
                    state = State::ValueEscape;
                } else if (!blank(c)) {
                    state = State::Value;
                    keep(c);
                }
                break;
            case State::Value:
                if (line_break(c)) {
                    end_assignment();
                    state = State::BeforeName;
                } else if (c == '\\') {
                    // What comes before an escape is kept whole, even when the escape joins lines.
                    kept = value.size();
                    state = State::ValueEscape;
                } else if (blank(c)) {
                    value += c;
                } else {
                    keep(c);
                }
                break;
            case State::ValueEscape:
                state = State::Value;
                if (!line_break(c)) keep(c);
                break;
            case State::Single:
                if (c == '\'')
                    state = State::BeforeValue;
                else
                    keep(c);
                break;
            case State::Double:
                if (c == '"')
                    state = State::BeforeValue;
                else if (c == '\\')
                    state = State::DoubleEscape;
                else
                    keep(c);
                break;
            case State::DoubleEscape:
                state = State::Double;
                if (c == '$' || c == '\\' || c == '"' || c == '`') {
                    keep(c);
                } else if (c != '\n') {
                    keep('\\');
                    keep(c);
                }
                break;
            case State::Comment:
                if (c == '\\')
                    state = State::CommentEscape;
                else if (line_break(c))
                    state = State::BeforeName;
                break;
            case State::CommentEscape:
                state = State::Comment;
                break;
        }
    }
    if (!raw && state != State::BeforeName && state != State::Name && state != State::Comment &&
        state != State::CommentEscape)
        end_assignment();
    if (!raw) return {};

    std::string expanded;
    constexpr std::string_view kInherited = "${PATH}";
    for (std::size_t i = 0; i < raw->size(); ++i) {
        if ((*raw)[i] != '$') {
            expanded += (*raw)[i];
        } else if (i + 1 < raw->size() && (*raw)[i + 1] == '$') {
            expanded += '$';
            ++i;
        } else if (std::string_view(*raw).substr(i, kInherited.size()) == kInherited) {
            expanded += inherited;
            i += kInherited.size() - 1;
        } else {
            return {true, std::nullopt};
        }
    }
    return {true, expanded};
}

}  // namespace session_model
