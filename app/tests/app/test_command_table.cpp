/*
 * Pins down the production command table: its size, the form of its names, exact lookup by name,
 * and the arguments each command declares. The first test walks the table itself, while the other
 * two start from expected rows and go through find_command. Adding, renaming or removing a command
 * therefore means changing the count as well as the argument rows at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app/command_table.hpp"

namespace velmarinx {
namespace {

TEST(CommandTable, HoldsTheTwentySixDistinctSnakeCaseNames) {
    auto table = command_table();
    ASSERT_EQ(table.size(), 26u);
    // Repeated names collapse in a set. If one name stood twice in the table, the table would
    // still have 26 rows but the set only 25 names, and the last check would fail.
    std::set<std::string_view> names;
    for (const auto& spec : table) {
        names.insert(spec.name);
        EXPECT_GE(spec.name.size(), kMinCommandNameLength) << spec.name;
        EXPECT_LE(spec.name.size(), kMaxCommandNameLength) << spec.name;
        // Digits, capitals and hyphens are refused along with everything else outside a to z and
        // the underscore.
        EXPECT_TRUE(std::all_of(spec.name.begin(), spec.name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || c == '_';
        })) << spec.name;
        // A row without a callable body would be found by name but could not be run.
        EXPECT_TRUE(spec.body) << spec.name;
    }
    EXPECT_EQ(names.size(), 26u);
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
    // Guards the rows that expect no match, where the pointer is null. For a match, the name is
    // compared too, so that finding some other row does not count as success.
    if (spec != nullptr) {
        EXPECT_EQ(spec->name, c.called);
    }
}

// The near misses differ from a real name by one character, by case or by a space, so a lookup by
// prefix or with trimming would fail here. The row with the embedded NUL passes its length of 10
// explicitly: built from the bare literal, the string would end at the NUL and become "open_url",
// which is found.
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

struct ArgsRow {
    std::string command;
    std::vector<std::pair<std::string, ArgKind>> args;
};

class CommandArgumentOrder : public ::testing::TestWithParam<ArgsRow> {};

TEST_P(CommandArgumentOrder, ReadsItsArgumentsInOrder) {
    const auto& row = GetParam();
    const CommandSpec* spec = find_command(command_table(), row.command);
    ASSERT_NE(spec, nullptr);
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(spec->args.size(), row.args.size());
    for (std::size_t i = 0; i < row.args.size(); ++i) {
        // The row and position are added to the message, since one command can declare several
        // arguments of the same kind.
        EXPECT_EQ(spec->args[i].key, row.args[i].first) << row.command << " #" << i;
        EXPECT_EQ(spec->args[i].kind, row.args[i].second) << row.command << " #" << i;
    }
}

using K = ArgKind;
// There are 26 rows with distinct names, and each must be found, so together with the size check
// above they cover the whole table. Entries with an empty key are of the kinds AppHandle and
// CallingWindow; they still take a place in the order, as in install_node, where they come third
// and fourth after the two texts.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandArgumentOrder,
    ::testing::Values(
        ArgsRow{"open_url", {{"url", K::Text}}}, ArgsRow{"export_logs", {{"logs", K::TextList}}},
        ArgsRow{"check_environment", {{"checkId", K::Text}}}, ArgsRow{"fetch_mirror_config", {}},
        ArgsRow{"test_mirror_latency", {{"url", K::Text}}}, ArgsRow{"test_mirrors", {}},
        ArgsRow{"check_app_update", {{"", K::AppHandle}}},
        ArgsRow{"install_node",
                {{"mirror", K::Text}, {"method", K::Text}, {"", K::AppHandle}, {"", K::CallingWindow}}},
        ArgsRow{"install_velmarin", {{"mirror", K::Text}, {"", K::AppHandle}, {"", K::CallingWindow}}},
        ArgsRow{"verify_node_npm", {}}, ArgsRow{"update_velmarin", {}},
        ArgsRow{"uninstall_components",
                {{"uninstallVelmarin", K::Bool}, {"uninstallNode", K::Bool}, {"uninstallGit", K::Bool}}},
        ArgsRow{"reset_installation", {}},
        ArgsRow{"configure_api",
                {{"provider", K::Text}, {"apiKey", K::Text}, {"baseUrl", K::Text}, {"model", K::Text}}},
        ArgsRow{"test_api_connection", {{"baseUrl", K::Text}, {"apiKey", K::Text}, {"model", K::Text}}},
        ArgsRow{"configure_feishu", {{"appId", K::Text}, {"appSecret", K::Text}}},
        ArgsRow{"check_feishu_plugin", {}}, ArgsRow{"install_feishu_plugin", {}},
        ArgsRow{"check_velmarin_status", {}}, ArgsRow{"launch_velmarin", {}},
        ArgsRow{"stop_velmarin_gateway", {}}, ArgsRow{"restart_velmarin_gateway", {}},
        ArgsRow{"velmarin_dashboard", {}}, ArgsRow{"velmarin_doctor", {}}, ArgsRow{"velmarin_health", {}},
        ArgsRow{"repair_velmarin", {}}));

}  // namespace
}  // namespace velmarinx
