/*
 * Checks how a program and its arguments are joined into one Windows command line, from three
 * sides: a table of exact texts, a round trip through a small parser written here, and the inputs
 * that must be refused with an error. The table fixes the spelling, while the round trip shows
 * that the spelling still means the same arguments.
 */
#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform/windows_pure/command_line.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct LineCase {
    std::string label;
    std::string program;
    std::vector<std::string> arguments;
    std::string line;
};

class WindowsCommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(WindowsCommandLine, QuotesAndEscapesAsTheStandardParserExpects) {
    EXPECT_EQ(windows::command_line(GetParam().program, GetParam().arguments).value(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsCommandLine,
    ::testing::Values(
        LineCase{"BareWords",
                 "cmd",
                 {"/C", "npm", "view", "velmarin", "version"},
                 R"("cmd" /C npm view velmarin version)"},
        LineCase{"Space", "cmd", {"/C", "a b"}, R"("cmd" /C "a b")"},
        LineCase{"Tab", "x", {"a\tb"}, "\"x\" \"a\tb\""}, LineCase{"Empty", "x", {""}, R"("x" "")"},
        LineCase{"FolderWithFinalBackslash", "x", {"C:\\Program Files\\"}, R"("x" "C:\Program Files\\")"},
        LineCase{"FinalBackslashUnquoted", "x", {"C:\\dir\\"}, R"("x" C:\dir\)"},
        LineCase{"InnerBackslashes", "x", {"C:\\a\\\\b"}, R"("x" C:\a\\b)"},
        LineCase{"Quote", "x", {"say \"hi\""}, R"("x" "say \"hi\"")"},
        LineCase{"BackslashesBeforeQuote", "x", {"a\\\\\"b"}, R"("x" a\\\\\"b)"},
        LineCase{"ShellCharactersUntouched", "x", {"a&b|c<d>e^f%g%"}, R"("x" a&b|c<d>e^f%g%)"},
        LineCase{"ProgramWithSpaceAndFinalBackslash", "C:\\My Tools\\", {}, R"("C:\My Tools\\")"}),
    testing::ParamLabel());

// The standard Windows parsing of the arguments after the program, to check the round trip.
std::vector<std::string> parse_arguments(std::string_view line) {
    std::vector<std::string> arguments;
    // The search starts at 1 to pass the opening quote: in "npm" the closing one is at index 4, so
    // parsing begins at 5. This relies on the program being always quoted and holding no quote
    // itself.
    std::size_t i = line.find('"', 1) + 1;  // past the quoted program
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        // The end is tested only after the blanks are skipped, so trailing blanks add no argument.
        // An empty argument is not lost, since its "" is not blank.
        if (i >= line.size()) return arguments;
        std::string argument;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                // Before a quote, each pair of backslashes stands for one. Five give two
                // backslashes and a literal quote; four give two, and the quote then opens or
                // closes a quoted stretch without being kept.
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    argument += '"';
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument.append(backslashes, '\\');
                // Checked again because the run of backslashes may have ended at a blank or at the
                // end of the line, which is not part of this argument.
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) argument += line[i++];
            }
        }
        arguments.push_back(argument);
    }
}

TEST(WindowsCommandLineRoundTrip, EveryArgumentComesBackUnchanged) {
    std::vector<std::string> arguments{
        "",        " ",         "\\",      "\\\\",        "\"",
        "\\\"",    "a b\\",     "a b\\\\", "a\\\"b c",    "\"quoted\" x",
        "x\\\\\"", "tab\there", "%PATH%",  "a&b|c;d$(e)", "C:\\Program Files\\nodejs\\"};
    EXPECT_EQ(parse_arguments(windows::command_line("npm", arguments).value()), arguments);
}

TEST(WindowsCommandLineRefusal, NulAnywhereOrQuoteInProgram) {
    auto refused = [](std::string_view program, std::vector<std::string> arguments) {
        auto line = windows::command_line(program, arguments);
        return line ? std::string("accepted") : line.error();
    };
    // The length is passed because a plain literal would be cut at the NUL and the case would test
    // nothing.
    EXPECT_EQ(refused("cmd", {"/C", std::string("a\0b", 3)}), "nul byte found in provided data");
    EXPECT_EQ(refused(std::string("c\0md", 4), {}), "nul byte found in provided data");
    EXPECT_EQ(refused("c\"md", {}), "program path has embedded quote");
}

}  // namespace
}  // namespace velmarinx
