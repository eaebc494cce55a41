#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "commands/command_table.hpp"

namespace velmarinx {
namespace {

TEST(CommandTable, HoldsTheTwentySevenDistinctSnakeCaseNames) {
    auto table = command_table();
    ASSERT_EQ(table.size(), 27u);
    std::set<std::string_view> names;
    for (const auto& spec : table) {
        names.insert(spec.name);
        EXPECT_GE(spec.name.size(), kMinCommandNameLength) << spec.name;
        EXPECT_LE(spec.name.size(), kMaxCommandNameLength) << spec.name;
        EXPECT_TRUE(std::all_of(spec.name.begin(), spec.name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || c == '_';
        })) << spec.name;
        EXPECT_TRUE(spec.body) << spec.name;
    }
    EXPECT_EQ(names.size(), 27u);
}

struct NameCase {
    std::string called;
    bool found;
};

class CommandNameMatching : public ::testing::TestWithParam<NameCase> {};

TEST_P(CommandNameMatching, MatchesWholeNamesByteForByte) {
    const auto& c = GetParam();
    const CommandSpec* spec = find_command(command_table(), c.called);
    EXPECT_EQ(spec != nullptr, c.found) << '"' << c.called << '"';
    if (spec != nullptr) {
        EXPECT_EQ(spec->name, c.called);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, CommandNameMatching,
                         ::testing::Values(NameCase{"open_url", true},  // shortest name, 8 bytes
                                           NameCase{"restart_velmarin_gateway",
                                                    true},                      // longest name, 24 bytes
                                           NameCase{"check_app_update", true},  //
                                           NameCase{"Open_url", false},         // case matters
                                           NameCase{"OPEN_URL", false},         //
                                           NameCase{"open_url ", false},        // nothing is trimmed
                                           NameCase{" open_url", false},        //
                                           NameCase{"open", false},             // no prefix match
                                           NameCase{"open_ur", false},          // 7 bytes
                                           NameCase{"restart_velmarin_gatewayx", false},  // 25 bytes
                                           NameCase{"restart_velmarin_gatewa", false},  // truncated long name
                                           NameCase{std::string("open_url\0x", 10), false},  // embedded NUL
                                           NameCase{"plugin:app|version", false},  // the framework's own
                                           NameCase{"", false}));

// Dispatch looks a call up with find_command, so a row it cannot find by its own name could
// never be called: a name outside the matched lengths, or one shadowed by an earlier row.
TEST(CommandTable, DispatchFindsEveryRowByItsOwnName) {
    auto table = command_table();
    for (const auto& spec : table) {
        EXPECT_EQ(find_command(table, spec.name), &spec) << spec.name;
    }
}

bool is_camel_case(std::string_view key) {
    return !key.empty() && key.front() >= 'a' && key.front() <= 'z' &&
           std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// The page sends camelCase keys; a key read twice would make one of its readings meaningless.
TEST(CommandTable, ReadsEachCamelCaseKeyOnce) {
    for (const auto& spec : command_table()) {
        std::set<std::string_view> keys;
        for (const auto& arg : spec.args) {
            EXPECT_TRUE(is_camel_case(arg.key)) << spec.name << " \"" << arg.key << '"';
            EXPECT_TRUE(keys.insert(arg.key).second) << spec.name << " reads " << arg.key << " twice";
        }
    }
}

}  // namespace
}  // namespace velmarinx
