#pragma once

#include <string_view>

#include "support/http_client.hpp"

namespace velmarinx {

// A response head read as text, for the clients whose system library hands it over as lines
// (libcurl, one line at a time) or as one block (WinHTTP). Both read it the same way here, so a
// header reaches the command bodies alike on every system.

// `text` without the blanks (space, tab) before it and the blanks and line ending after it.
std::string_view trim_header_blanks(std::string_view text);

// The status code of a status line, with or without its line ending: "HTTP/1.1 404 Not Found"
// gives 404. Three digits after the version, then a blank or the end; 0 when the line does not
// read.
int status_of_line(std::string_view line);

// Whether a line of the head holds nothing but blanks and its line ending: the head ends there.
bool ends_head(std::string_view line);

// Adds one header line, with or without its line ending, to `head`: name and value trimmed of
// blanks. A continuation line (one that starts with a blank) joins the header before it with one
// space and is dropped when no header came before it; a line without a colon is dropped.
void add_header_line(ResponseHead& head, std::string_view line);

// The status and headers of a head in one block ("HTTP/1.1 200 OK\r\nName: value\r\n...\r\n\r\n"),
// read line by line as above up to the first empty line. Lines may end in CR LF or LF alone.
ResponseHead parse_response_head(std::string_view raw);

}  // namespace velmarinx
