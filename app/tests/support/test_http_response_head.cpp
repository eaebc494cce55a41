/*
 * Tests the parser for HTTP response heads through both of its entrances: a whole head in one
 * block, and single lines as they arrive. Status lines go through status_of_line() and
 * parse_response_head(), which must agree. Each whole head is parsed at once and then again line
 * by line against the same expected result, so the two ways cannot drift apart.
 */
#include <gtest/gtest.h>

#include "support/http_response_head.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct StatusLineCase {
    std::string label;
    std::string line;
    // 0 stands for a line without a usable code.
    int status;
};

class StatusLine : public ::testing::TestWithParam<StatusLineCase> {};

TEST_P(StatusLine, GivesTheCodeOrZero) {
    const auto& c = GetParam();
    EXPECT_EQ(status_of_line(c.line), c.status);
    // The same line as the first of a whole head.
    EXPECT_EQ(parse_response_head(c.line).status, c.status);
}

// The code must be exactly three digits: "2000" gives 0, not 200 from its first three, and "20"
// gives 0 as well. The reason text and the line ending may each be absent, so "HTTP/2 204" ends
// directly after the code.
INSTANTIATE_TEST_SUITE_P(Lines, StatusLine,
                         ::testing::Values(StatusLineCase{"with_reason", "HTTP/1.1 404 Not Found", 404},
                                           StatusLineCase{"with_line_ending", "HTTP/1.1 200 OK\r\n", 200},
                                           StatusLineCase{"without_reason", "HTTP/2 204\r\n", 204},
                                           StatusLineCase{"without_reason_or_line_ending", "HTTP/2 204", 204},
                                           StatusLineCase{"blank_after_the_code", "HTTP/2 200 \r\n", 200},
                                           StatusLineCase{"bare_line_feed", "HTTP/1.0 301 Moved\n", 301},
                                           StatusLineCase{"empty", "", 0},
                                           StatusLineCase{"no_code", "HTTP/1.1\r\n\r\n", 0},
                                           StatusLineCase{"letter_in_the_code", "HTTP/1.1 2x0 OK\r\n", 0},
                                           StatusLineCase{"four_digits", "HTTP/1.1 2000\r\n", 0},
                                           StatusLineCase{"short_code", "HTTP/1.1 20\r\n", 0},
                                           StatusLineCase{"not_http", "XTTP/1.1 200 OK\r\n", 0}),
                         testing::ParamLabel());

struct HeadCase {
    std::string label;
    std::string raw;  // status line, header lines, empty line
    int status;
    // A list of pairs and not a map, because order counts and a name may repeat, as Set-Cookie
    // does.
    std::vector<std::pair<std::string, std::string>> headers;
};

// Plain pairs can be compared in one step and are printed by the test library when they differ.
std::vector<std::pair<std::string, std::string>> names_and_values(const ResponseHead& head) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& header : head.headers)
        pairs.emplace_back(header.name, header.value);
    return pairs;
}

class WholeHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(WholeHead, ReadsInOneBlock) {
    const auto& c = GetParam();
    ResponseHead head = parse_response_head(c.raw);
    EXPECT_EQ(head.status, c.status);
    EXPECT_EQ(names_and_values(head), c.headers);
}

// As libcurl hands a head over: one line at a time, each with its line ending.
TEST_P(WholeHead, ReadsLineByLineAlike) {
    const auto& c = GetParam();
    ResponseHead head;
    // A view into the row's text, which outlives the loop; cutting lines off it copies nothing.
    std::string_view rest = c.raw;
    bool first = true;
    while (!rest.empty()) {
        // Each line keeps its line feed: "A: 1\nB:2\n\n" is cut into "A: 1\n", "B:2\n" and "\n". A
        // last piece without a line feed is taken whole and leaves rest empty, which ends the
        // loop.
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end == std::string_view::npos ? end : end + 1);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (first) {
            head.status = status_of_line(line);
            first = false;
        } else if (line == "\r\n" || line == "\n") {
            EXPECT_TRUE(ends_head(line));
            // Stopping here is what keeps "B: 2" after the empty line out of the headers.
            break;
        } else {
            // The same head is passed each time because a continuation changes the header before
            // it: after "X-Long: one", the line "\ttwo" makes the value "one two".
            add_header_line(head, line);
        }
    }
    EXPECT_EQ(head.status, c.status);
    EXPECT_EQ(names_and_values(head), c.headers);
}

// A line that starts with a blank continues the header before it, so " X-Early: 1" directly after
// the status line has nothing to join and is dropped although it has a colon. "X-Empty:" stays
// with an empty value, and only the first colon divides, so an address with a port remains whole.
INSTANTIATE_TEST_SUITE_P(
    Heads, WholeHead,
    ::testing::Values(
        HeadCase{"headers_trimmed_continued_and_lines_without_colon_dropped",
                 "HTTP/1.1 404 Not Found\r\nContent-Type:  text/plain \r\nX-Long: one\r\n\ttwo\r\nno colon "
                 "here\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n\r\n",
                 404,
                 {{"Content-Type", "text/plain"},
                  {"X-Long", "one two"},
                  {"Set-Cookie", "a=1"},
                  {"Set-Cookie", "b=2"}}},
        HeadCase{"bare_line_feeds", "HTTP/1.1 200 OK\nA: 1\nB:2\n\n", 200, {{"A", "1"}, {"B", "2"}}},
        HeadCase{"continuation_with_no_header_before_it_dropped",
                 "HTTP/1.1 200 OK\r\n X-Early: 1\r\nA: 1\r\n\r\n",
                 200,
                 {{"A", "1"}}},
        HeadCase{"empty_value_kept", "HTTP/1.1 200 OK\r\nX-Empty:\r\n\r\n", 200, {{"X-Empty", ""}}},
        HeadCase{"colon_in_the_value_kept",
                 "HTTP/1.1 302 Found\r\nLocation: http://a.test:8080/x\r\n\r\n",
                 302,
                 {{"Location", "http://a.test:8080/x"}}},
        HeadCase{
            "nothing_after_the_empty_line", "HTTP/1.1 200 OK\r\nA: 1\r\n\r\nB: 2\r\n", 200, {{"A", "1"}}},
        HeadCase{"status_line_alone", "HTTP/1.1 204 No Content\r\n\r\n", 204, {}}),
    testing::ParamLabel());

// A line of blanks alone ends the head, although a leading blank otherwise marks a continuation: "
// \r\n" ends it and " x\r\n" does not. The empty string counts as an end too.
TEST(ResponseHeadLines, OnlyABlankLineEndsTheHead) {
    for (const char* line : {"\r\n", "\n", "", " \r\n", "\t\n"})
        EXPECT_TRUE(ends_head(line)) << line;
    for (const char* line : {"A: 1\r\n", " x\r\n", "HTTP/1.1 200 OK\r\n"})
        EXPECT_FALSE(ends_head(line)) << line;
}

TEST(ResponseHeadLines, HeaderLookupIgnoresCase) {
    ResponseHead head = parse_response_head("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n");
    // The lookup uses lower case against a mixed-case name, and content_length() must give the
    // same value as a number.
    EXPECT_EQ(head.header("content-length"), "11");
    EXPECT_EQ(head.content_length(), 11u);
}

}  // namespace
}  // namespace velmarinx
