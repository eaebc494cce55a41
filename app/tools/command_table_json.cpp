// velmarinx-command-table
//
// Test build: prints the command table as the page sees it, one JSON object on one line:
// {"NAME": [["KEY", "KIND"], ...], ...}, each command's arguments in reading order. KIND is how
// the value travels in the call's JSON object ("string", "boolean", "string[]"). A test holds this against
// the front end's own map of the commands.
#include <cstdio>
#include <string>
#include <string_view>

#include "commands/command_table.hpp"
#include "support/json.hpp"

namespace {

using velmarinx::ArgKind;

// No default: a new kind must be given its page-side name here before this builds.
std::string_view page_kind(ArgKind kind) {
    switch (kind) {
        case ArgKind::Text:
            return "string";
        case ArgKind::Bool:
            return "boolean";
        case ArgKind::TextList:
            return "string[]";
    }
    return "unknown";
}

}  // namespace

int main() {
    velmarinx::Json table = velmarinx::Json::object();
    for (const auto& spec : velmarinx::command_table()) {
        velmarinx::Json arguments = velmarinx::Json::array();
        for (const auto& arg : spec.args) {
            arguments.push_back({arg.key, page_kind(arg.kind)});
        }
        table[std::string(spec.name)] = std::move(arguments);
    }
    const std::string text = table.dump() + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
