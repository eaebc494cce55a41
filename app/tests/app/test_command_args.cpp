/*
 * Checks how a command's JSON payload is read against its list of declared arguments. A table of
 * cases pairs each payload with the exact rejection text, or with an empty text when the payload
 * must be accepted. Separate tests cover a payload of raw bytes and the lookup of values by key
 * after a successful read. The argument lists at the top are shared by all of these tests, so a
 * change to one of them can alter the expected texts of several cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_args.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

// The order of the entries matters: when several arguments are bad, the rejection names the one
// that stands first here.
const std::vector<ArgSpec> kUninstall{
    {"uninstallVelmarin", ArgKind::Bool}, {"uninstallNode", ArgKind::Bool}, {"uninstallGit", ArgKind::Bool}};
const std::vector<ArgSpec> kOpenUrl{{"url", ArgKind::Text}};
const std::vector<ArgSpec> kExportLogs{{"logs", ArgKind::TextList}};
const std::vector<ArgSpec> kCheckUpdate{};

struct ReadCase {
    std::string label;
    std::string command;
    // Points at one of the lists above, which live for the whole run; a pointer to a temporary
    // list would dangle by the time the test runs.
    const std::vector<ArgSpec>* specs;
    std::string payload;    // JSON text
    std::string rejection;  // empty: accepted
};

class ArgumentReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ArgumentReading, AcceptsOrNamesTheFirstBadArgument) {
    const auto& c = GetParam();
    Result<CommandArgs> result = read_args(c.command, *c.specs, Json::parse(c.payload));
    // The error is read only when the read failed. Success is mapped to the empty string, so one
    // comparison covers both outcomes and shows the unexpected text when a case breaks.
    EXPECT_EQ(result.ok() ? "" : result.error(), c.rejection);
}

// A key that is absent, or spelled in another case, gives the "missing required key" text, while a
// key that is present with null gives a type error, so the two must stay apart. List positions
// count from zero: in ["a",1] the number is the second item and is reported at index 1. A payload
// that is no object at all counts as missing the first key, yet it is accepted when the command
// declares no arguments.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentReading,
    ::testing::Values(
        ReadCase{"text", "open_url", &kOpenUrl, R"({"url":"https://x"})", ""},
        ReadCase{"extra_keys_ignored", "open_url", &kOpenUrl,
                 R"({"url":"https://x","other":[1,null],"URL":1})", ""},
        ReadCase{"missing", "open_url", &kOpenUrl, R"({})",
                 "invalid args `url` for command `open_url`: command open_url missing required key url"},
        ReadCase{"key_case_matters", "open_url", &kOpenUrl, R"({"Url":"https://x"})",
                 "invalid args `url` for command `open_url`: command open_url missing required key url"},
        ReadCase{"null", "open_url", &kOpenUrl, R"({"url":null})",
                 "invalid args `url` for command `open_url`: invalid type: null, expected a string"},
        ReadCase{"number_for_text", "open_url", &kOpenUrl, R"({"url":42})",
                 "invalid args `url` for command `open_url`: invalid type: a number, expected a string"},
        ReadCase{"object_for_text", "open_url", &kOpenUrl, R"({"url":{}})",
                 "invalid args `url` for command `open_url`: invalid type: an object, expected a string"},
        ReadCase{"payload_not_an_object", "open_url", &kOpenUrl, R"(["https://x"])",
                 "invalid args `url` for command `open_url`: command open_url missing required key url"},
        ReadCase{"list", "export_logs", &kExportLogs, R"({"logs":["a","b"]})", ""},
        ReadCase{"empty_list", "export_logs", &kExportLogs, R"({"logs":[]})", ""},
        ReadCase{"list_with_number", "export_logs", &kExportLogs, R"({"logs":["a",1]})",
                 "invalid args `logs` for command `export_logs`: invalid type: a number, expected a string "
                 "at index 1 "
                 "of the list"},
        ReadCase{"list_with_null", "export_logs", &kExportLogs, R"({"logs":[null]})",
                 "invalid args `logs` for command `export_logs`: invalid type: null, expected a string at "
                 "index 0 of "
                 "the list"},
        ReadCase{"text_for_list", "export_logs", &kExportLogs, R"({"logs":"a"})",
                 "invalid args `logs` for command `export_logs`: invalid type: a string, expected a list of "
                 "strings"},
        ReadCase{"bools", "uninstall_components", &kUninstall,
                 R"({"uninstallVelmarin":true,"uninstallNode":false,"uninstallGit":true})", ""},
        // The first bad argument is named; later ones are not read (uninstallGit is absent here).
        ReadCase{"string_true_for_bool", "uninstall_components", &kUninstall,
                 R"({"uninstallVelmarin":true,"uninstallNode":"true"})",
                 "invalid args `uninstallNode` for command `uninstall_components`: invalid type: a string, "
                 "expected a "
                 "boolean"},
        ReadCase{
            "number_for_bool", "uninstall_components", &kUninstall,
            R"({"uninstallVelmarin":1,"uninstallNode":false,"uninstallGit":false})",
            "invalid args `uninstallVelmarin` for command `uninstall_components`: invalid type: a number, "
            "expected a boolean"},
        ReadCase{"no_arguments_needs_nothing", "check_app_update", &kCheckUpdate, R"({})", ""},
        ReadCase{"no_arguments_ignores_anything", "check_app_update", &kCheckUpdate, R"(null)", ""}),
    testing::ParamLabel());

// The plain tests from here on can share the name of the parameterised suite, because GoogleTest
// registers that one with its prefix, as "Cases/ArgumentReading".
TEST(ArgumentReading, RawBytesPayloadIsRefusedForTheFirstKey) {
    Result<CommandArgs> result = read_args("open_url", kOpenUrl, CommandPayload(RawPayload{1, 2, 3}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(),
              "invalid args `url` for command `open_url`: command open_url expected a value for key url but "
              "the IPC "
              "call used a bytes payload");
    // With no declared arguments no key is looked up, so even a bytes payload is accepted.
    EXPECT_TRUE(read_args("check_app_update", kCheckUpdate, CommandPayload(RawPayload{})).ok());
}

TEST(ArgumentReading, ReadValuesAreAvailableByKey) {
    Result<CommandArgs> result =
        read_args("uninstall_components", kUninstall,
                  Json::parse(R"({"uninstallVelmarin":true,"uninstallNode":false,"uninstallGit":true})"));
    // Stops the test on a failed read, since value() is used right below.
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.value().flag("uninstallVelmarin"));
    EXPECT_FALSE(result.value().flag("uninstallNode"));
    EXPECT_TRUE(result.value().flag("uninstallGit"));

    Result<CommandArgs> logs = read_args("export_logs", kExportLogs, Json::parse(R"({"logs":["a","","ü"]})"));
    ASSERT_TRUE(logs.ok());
    // The empty string has to survive as an item of its own, and the order and the non-ASCII text
    // must come back unchanged.
    EXPECT_EQ(logs.value().texts("logs"), (std::vector<std::string>{"a", "", "ü"}));
}

}  // namespace
}  // namespace velmarinx
