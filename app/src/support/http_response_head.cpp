/*
 * Turns the raw text of a response head into a ResponseHead, from one block or from single lines.
 * parse_response_head cuts the block at each LF, reads the first line as the status line and
 * passes the rest to add_header_line until an empty line. Header lines must be added in arrival
 * order, because a continuation line extends the last header stored.
 */
#include "support/http_response_head.hpp"

namespace velmarinx {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view without_line_ending(std::string_view line) {
    // LF goes before CR because it comes last; at most one of each is removed.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

std::string_view trim_header_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

int status_of_line(std::string_view line) {
    line = without_line_ending(line);
    if (line.rfind("HTTP/", 0) != 0) return 0;
    auto space = line.find(' ');
    // Three digits must fit after the blank: "HTTP/1.1 404" has its blank at index 8 and needs 12
    // characters.
    if (space == std::string_view::npos || line.size() < space + 4) return 0;
    int status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        status = status * 10 + (line[i] - '0');
    }
    // Turns down a longer number such as "HTTP/1.1 2000" instead of reading it as 200.
    if (line.size() > space + 4 && line[space + 4] != ' ') return 0;
    return status;
}

bool ends_head(std::string_view line) {
    return trim_header_blanks(line).empty();
}

void add_header_line(ResponseHead& head, std::string_view line) {
    line = without_line_ending(line);
    if (line.empty()) return;
    // Tested before the colon search, or a continuation such as " a:b" would become a header of
    // its own.
    if (is_blank(line.front())) {
        if (!head.headers.empty()) {
            std::string& value = head.headers.back().value;
            value += ' ';
            value += trim_header_blanks(line);
        }
        return;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    head.headers.push_back({std::string(trim_header_blanks(line.substr(0, colon))),
                            std::string(trim_header_blanks(line.substr(colon + 1)))});
}

ResponseHead parse_response_head(std::string_view raw) {
    ResponseHead head;
    bool first = true;
    while (!raw.empty()) {
        auto end = raw.find('\n');
        std::string_view line = raw.substr(0, end);
        // A last line without LF is still read, and the empty rest then ends the loop.
        raw = end == std::string_view::npos ? std::string_view() : raw.substr(end + 1);
        if (first) {
            head.status = status_of_line(line);
            first = false;
            continue;
        }
        if (without_line_ending(line).empty()) break;
        add_header_line(head, line);
    }
    return head;
}

}  // namespace velmarinx
