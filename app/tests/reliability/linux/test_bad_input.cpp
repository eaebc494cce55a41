/*
 * Sends each command a call whose arguments are missing, null or of the wrong type, and expects a
 * refusal with an exact text and no side effect. Each row runs the real program in the sandbox,
 * between two snapshots of its files. The two text builders and the shared JSON pieces keep a row
 * down to the command, the bad argument and what was found in its place.
 */
#include <gtest/gtest.h>

#include <string>

#include "reliability/linux/invoke_sandbox.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

// The rejection texts of the argument reader, built from their parts so the table shows only
// what differs.
std::string missing(const std::string& command, const std::string& key) {
    // The key appears twice and the command twice, so open_url without url ends in "command
    // open_url missing required key url".
    return "invalid args `" + key + "` for command `" + command + "`: command " + command +
           " missing required key " + key;
}
std::string wrong(const std::string& command, const std::string& key, const std::string& found,
                  const std::string& expected) {
    // Here found and expected are descriptions of types, such as "a number" and "a string". The
    // value itself is not part of the text, which keeps a mistyped key or secret out of the
    // message.
    return "invalid args `" + key + "` for command `" + command + "`: invalid type: " + found +
           ", expected " + expected;
}

struct BadInput {
    std::string label;
    std::string command;
    std::string args;  // JSON text
    std::string error;
};

// Every command that reads arguments, each given a call whose arguments cannot be read. Where a
// command reads several, the ones before the bad one are good (a real key and secret among them),
// so nothing can start on the strength of those.
class BadInputTable : public testing::InvokeSandbox, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTable, IsRefusedWithItsTextBeforeAnythingHappens) {
    // GetParam comes from WithParamInterface, which adds the parameter to a fixture that is
    // already a test class through its own base.
    const BadInput& c = GetParam();
    // Taken before the run so that any file, link or mode the program changes shows up in the last
    // comparison. The profile is left out of snapshots, because invoke_text writes it in between.
    const auto before = snapshot();
    auto run = invoke_text(c.command, c.args);
    // A refused command still exits with 0: the failure is told by the "error" line on standard
    // output, not by the exit code.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The answer alone: no event came first.
    EXPECT_EQ(run.out, "error " + Json(c.error).dump() + "\n");
    // Nothing may go to standard error either, so the refusal is reported in one place only.
    EXPECT_EQ(run.err, "");
    // Files alone would not show a tool that was started or an address that was opened, so the
    // fake's record of calls and the opened addresses are checked separately.
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_TRUE(opened_urls().empty());
    EXPECT_EQ(snapshot(), before);
}

// These pieces are the inside of a JSON object without its braces. A row wraps them and may add
// one more key: closing the braces at once leaves the model missing, while adding "model":null
// makes it null.
const std::string kGoodProvider = R"("provider":"deepseek","apiKey":"sk-bad-input","baseUrl":"https://x")";
const std::string kGoodConnection = R"("baseUrl":"https://127.0.0.1:9/v1","apiKey":"sk-bad-input")";
const std::string kUninstallTwo = R"("uninstallVelmarin":true,"uninstallNode":true)";

// Most commands get a row with a key left out, one with null and one with another wrong type. Null
// is not treated as missing: it is reported as an invalid type. Arguments that are not an object
// at all, like the bare string for open_url, are reported as a missing key. Nothing is converted,
// so the text "false" is no boolean and the number 0 is no string. For a list the error adds the
// position counted from 0, so the object after "a" is at index 1.
INSTANTIATE_TEST_SUITE_P(
    Commands, BadInputTable,
    ::testing::Values(
        BadInput{"open_url_missing", "open_url", "{}", missing("open_url", "url")},
        BadInput{"open_url_null", "open_url", R"({"url":null})",
                 wrong("open_url", "url", "null", "a string")},
        BadInput{"open_url_list", "open_url", R"({"url":["https://x"]})",
                 wrong("open_url", "url", "a list", "a string")},
        BadInput{"open_url_not_an_object", "open_url", R"("https://x")", missing("open_url", "url")},
        BadInput{"export_logs_missing", "export_logs", "{}", missing("export_logs", "logs")},
        BadInput{"export_logs_null", "export_logs", R"({"logs":null})",
                 wrong("export_logs", "logs", "null", "a list of strings")},
        BadInput{"export_logs_text", "export_logs", R"({"logs":"line"})",
                 wrong("export_logs", "logs", "a string", "a list of strings")},
        BadInput{"export_logs_object_item", "export_logs", R"({"logs":["a",{}]})",
                 wrong("export_logs", "logs", "an object", "a string") + " at index 1 of the list"},
        BadInput{"check_environment_missing", "check_environment", "{}",
                 missing("check_environment", "checkId")},
        BadInput{"check_environment_null", "check_environment", R"({"checkId":null})",
                 wrong("check_environment", "checkId", "null", "a string")},
        BadInput{"check_environment_number", "check_environment", R"({"checkId":1})",
                 wrong("check_environment", "checkId", "a number", "a string")},
        BadInput{"test_mirror_latency_missing", "test_mirror_latency", "{}",
                 missing("test_mirror_latency", "url")},
        BadInput{"test_mirror_latency_null", "test_mirror_latency", R"({"url":null})",
                 wrong("test_mirror_latency", "url", "null", "a string")},
        BadInput{"test_mirror_latency_bool", "test_mirror_latency", R"({"url":true})",
                 wrong("test_mirror_latency", "url", "a boolean", "a string")},
        BadInput{"install_node_missing", "install_node", R"({"mirror":"https://127.0.0.1:9"})",
                 missing("install_node", "method")},
        BadInput{"install_node_null", "install_node", R"({"mirror":null,"method":"direct"})",
                 wrong("install_node", "mirror", "null", "a string")},
        BadInput{"install_node_bool", "install_node", R"({"mirror":"https://127.0.0.1:9","method":false})",
                 wrong("install_node", "method", "a boolean", "a string")},
        BadInput{"install_velmarin_missing", "install_velmarin", "{}", missing("install_velmarin", "mirror")},
        BadInput{"install_velmarin_null", "install_velmarin", R"({"mirror":null})",
                 wrong("install_velmarin", "mirror", "null", "a string")},
        BadInput{"install_velmarin_number", "install_velmarin", R"({"mirror":2})",
                 wrong("install_velmarin", "mirror", "a number", "a string")},
        BadInput{"uninstall_missing", "uninstall_components", "{" + kUninstallTwo + "}",
                 missing("uninstall_components", "uninstallGit")},
        BadInput{"uninstall_null", "uninstall_components", "{" + kUninstallTwo + R"(,"uninstallGit":null})",
                 wrong("uninstall_components", "uninstallGit", "null", "a boolean")},
        BadInput{"uninstall_text", "uninstall_components",
                 "{" + kUninstallTwo + R"(,"uninstallGit":"false"})",
                 wrong("uninstall_components", "uninstallGit", "a string", "a boolean")},
        BadInput{"configure_api_missing", "configure_api", "{" + kGoodProvider + "}",
                 missing("configure_api", "model")},
        BadInput{"configure_api_null", "configure_api", "{" + kGoodProvider + R"(,"model":null})",
                 wrong("configure_api", "model", "null", "a string")},
        BadInput{"configure_api_number", "configure_api", "{" + kGoodProvider + R"(,"model":0})",
                 wrong("configure_api", "model", "a number", "a string")},
        BadInput{"configure_api_key_object", "configure_api",
                 R"({"provider":"deepseek","apiKey":{"key":"sk-bad-input"},"baseUrl":"","model":""})",
                 wrong("configure_api", "apiKey", "an object", "a string")},
        BadInput{"test_api_connection_missing", "test_api_connection", "{" + kGoodConnection + "}",
                 missing("test_api_connection", "model")},
        BadInput{"test_api_connection_null", "test_api_connection",
                 "{" + kGoodConnection + R"(,"model":null})",
                 wrong("test_api_connection", "model", "null", "a string")},
        BadInput{"test_api_connection_list", "test_api_connection", "{" + kGoodConnection + R"(,"model":[]})",
                 wrong("test_api_connection", "model", "a list", "a string")},
        BadInput{"configure_feishu_missing", "configure_feishu", R"({"appId":"cli_1"})",
                 missing("configure_feishu", "appSecret")},
        BadInput{"configure_feishu_null", "configure_feishu", R"({"appId":"cli_1","appSecret":null})",
                 wrong("configure_feishu", "appSecret", "null", "a string")},
        BadInput{"configure_feishu_number", "configure_feishu", R"({"appId":7,"appSecret":"feishu-secret"})",
                 wrong("configure_feishu", "appId", "a number", "a string")}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
