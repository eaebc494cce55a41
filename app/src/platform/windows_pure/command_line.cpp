/*
 * Joins a program and its arguments into one string that Windows splits back into the same pieces.
 * Input that no quoting could carry is refused before anything is written.
 */
#include "platform/windows_pure/command_line.hpp"

namespace velmarinx::windows {
namespace {

constexpr const char* kNulFound = "nul byte found in provided data";

bool has_nul(std::string_view text) {
    // The system reads the line up to its first NUL, so the rest would be lost.
    return text.find('\0') != std::string_view::npos;
}

void append_argument(std::string& line, std::string_view argument, bool always_quote) {
    bool quote = always_quote || argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
    if (quote) line += '"';
    // Length of the backslash run just before the current character; only a quote makes such a run
    // special.
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
        } else {
            if (c == '"') line.append(backslashes + 1, '\\');  // n become 2n, then \" for the quote
            backslashes = 0;
        }
        line += c;
    }
    if (quote) {
        line.append(backslashes, '\\');  // a final run must not escape the closing quote
        line += '"';
    }
}

}  // namespace

Result<std::string> command_line(std::string_view program, const std::vector<std::string>& arguments) {
    if (has_nul(program)) return Failure{kNulFound};
    for (const auto& argument : arguments) {
        if (has_nul(argument)) return Failure{kNulFound};
    }
    // The program part is parsed without backslash escapes, so a quote cannot be written there.
    if (program.find('"') != std::string_view::npos) return Failure{"program path has embedded quote"};
    std::string line;
    append_argument(line, program, true);
    for (const auto& argument : arguments) {
        line += ' ';
        append_argument(line, argument, false);
    }
    return line;
}

}  // namespace velmarinx::windows
