/*
 * Plants marker secrets around one sandboxed command per table row and checks that none of them
 * comes back out. A row gives the command, its arguments and the faked program's behaviour; the
 * test starts a chat server, writes the profile and the config file, sets the fake, makes the
 * call, then searches the events, the answer, standard error and the files left behind. The chat
 * server has to start first, because the profile needs its CA file and the arguments need its
 * port. Rows whose answer is the dashboard's address must show the token there, and are excused
 * from the answer check for that secret alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "reliability/linux/invoke_sandbox.hpp"
#include "testing/fixture_server.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

// The markers differ from one another and none is part of another, so a plain substring search
// tells which secret got out. They must stay above the constants further down that are built from
// them: namespace-scope objects in one source file are initialised in the order they are written.
const std::string kKey = "sk-LEAK-4f2a9c";
const std::string kSecret = "fs-LEAK-7d1e";
const std::string kToken = "tok-LEAK-93b0";
const std::string kRegistryPassword = "reg-LEAK-2b6d";
// A placeholder is needed because the rows are built before any test body runs, when the server
// has no port yet.
const std::string kChat = "@chat/";  // stands for the chat server's base address in a case's arguments

// The rows fill this aggregate by position, so a new field belongs at the end with a default
// value, or the existing rows shift.
struct LeakCase {
    std::string label;
    std::string command;
    Json args;
    // Each key goes to fake.on() with its value unchanged; the value may be an object or, as in
    // the feishu rows, an array of objects.
    Json behaviours;                 // the fake's behaviour per subcommand
    std::string config = {};         // Velmarin's file; empty for one that holds the token and a key
    bool answer_is_address = false;  // the dashboard's address, which carries the token to the browser
    bool gateway_up = false;         // the fake's gateway serves on the port, as ours, before the call
};

// Every call below runs where the key, the app secret and the gateway token are about: in the
// arguments, in Velmarin's file, and echoed by Velmarin and the chat server in their answers and
// errors; the password of an npm registry in its address, and in what npm prints. None of them
// may reach an event, an answer, an error text, standard error, or any file but Velmarin's own
// (and the browser's address, for the token).
class LeakScan : public testing::InvokeSandbox, public ::testing::WithParamInterface<LeakCase> {
  protected:
    // Works on its own copy, so the row, which the test holds by const reference, stays as
    // written. Only top-level strings that begin with the placeholder change: "@chat/echo-key"
    // loses its first 6 characters and becomes the server's https address with the path
    // "/chat/echo-key". The server must be running by then, since chat is dereferenced.
    Json with_chat_base(Json args) const {
        // The is_string() test has to come first: the uninstall row has boolean values, and
        // get<std::string>() throws on those.
        for (auto& [key, value] : args.items())
            if (value.is_string() && value.get<std::string>().starts_with(kChat))
                value = chat->https_url("/chat/" + value.get<std::string>().substr(kChat.size()));
        return args;
    }

    // Null until the test body starts the server, and kept in the fixture so that the server
    // outlives the call and the scan.
    std::unique_ptr<testing::FixtureServer> chat;
};

TEST_P(LeakScan, NoSecretInAnyOutput) {
    const LeakCase& c = GetParam();
    // Started for every row, even one that never talks to it, because the profile below names its
    // CA file. A stalled answer is held for 30 seconds.
    chat =
        std::make_unique<testing::FixtureServer>(Json::object(), 30, std::vector<std::string>{"--chat-api"});
    // The path of openedUrlsFile must match the one handed to file_texts() at the end, where the
    // token is allowed to appear.
    profile = {{"caFile", chat->ca_file()}, {"openedUrlsFile", (root / "opened-urls.txt").string()}};
    // The default file holds three of the secrets at once, so even a row without arguments has
    // something to leak. The row with a broken file brings its own text: a comma after the last
    // member makes it invalid as strict JSON, while the key and the token still stand in it for a
    // parse error to quote.
    testing::write_file(config_file(), c.config.empty()
                                           ? Json{{"gateway", {{"auth", {{"token", kToken}}}}},
                                                  {"models", {{"providers", {{"old", {{"apiKey", kKey}}}}}}},
                                                  {"channels", {{"feishu", {{"appSecret", kSecret}}}}}}
                                                 .dump()
                                           : c.config);
    if (c.command == "install_velmarin") prepare_velmarin_install();
    // The token goes only to a gateway of this user's that answers.
    if (c.gateway_up) {
        // The gateway starts after the config file is written and before the row's behaviours are
        // set, so those apply to the call under test and not to this start. The wait is for the
        // port, as a start command that returned 0 does not by itself show that anything listens.
        ASSERT_EQ(velmarin({"gateway", "start"}), 0);
        ASSERT_TRUE(testing::eventually([&] { return testing::port_listening(port); }));
    }
    for (const auto& [key, behaviour] : c.behaviours.items())
        fake.on(key, behaviour);

    auto run = invoke(c.command, with_chat_base(c.args));
    // Rows in which the command fails expect exit code 0 as well: the failure is told in the
    // answer line, which may start with "ok " or "error ".
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::string answer = testing::answer_line(run);
    // An assertion that ends the test, because the searches below look for absence and would pass
    // on empty output.
    ASSERT_TRUE(answer.starts_with("ok ") || answer.starts_with("error ")) << run.out << run.err;

    // The token was read: the dashboard's address carries it to the browser.
    if (c.answer_is_address) {
        EXPECT_NE(answer.find("#token=" + kToken), std::string::npos) << answer;
    }
    // Each secret is searched for in every row, including rows that do not pass it as an argument,
    // since the config file may hold it too.
    for (const std::string& secret : {kKey, kSecret, kToken, kRegistryPassword}) {
        SCOPED_TRACE(secret);
        for (const std::string& event : testing::event_lines(run))
            EXPECT_EQ(event.find(secret), std::string::npos) << event;
        // Only the answer is excused, and only for the token; the events, standard error and the
        // files are still searched for it in those rows.
        if (!(c.answer_is_address && secret == kToken)) {
            EXPECT_EQ(answer.find(secret), std::string::npos) << answer;
        }
        EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
        for (const auto& [file, text] : file_texts({config_file(), root / "opened-urls.txt"}))
            EXPECT_EQ(text.find(secret), std::string::npos) << file;
    }
}

// Shared by the onboarding failure rows, so that they differ in what the fake does and not in what
// is asked.
const Json kCustom = {{"provider", "deepseek"}, {"apiKey", kKey}, {"baseUrl", "https://x"}, {"model", "m"}};
// The key is on both streams, so a leak is caught whichever of them is quoted in the error.
const Json kFailsEchoing = {
    {"exit", 3}, {"stdout", "key " + kKey + "\n"}, {"stderr", "rejected " + kKey + "\n"}};
// Ends by a signal instead of an exit code. The three secrets run together without blanks or a
// line ending, so hiding them cannot depend on word borders.
const Json kCrashesEchoing = {{"signal", "SIGKILL"}, {"stderr", kKey + kSecret + kToken}};
// A registry that takes a user name and password in its address, and npm repeating both.
const std::string kRegistryUser = "velmarin-ci";
const Json kPrivateRegistry = {
    {"mirror", "http://" + kRegistryUser + ":" + kRegistryPassword + "@127.0.0.1:9/npm/"}};
// The password stands twice, once inside the address and once bare, so removing the credentials
// from addresses alone would not pass.
const std::string kNpmEchoes = "npm error request to http://" + kRegistryUser + ":" + kRegistryPassword +
                               "@127.0.0.1/npm/velmarin failed\nnpm error auth " + kRegistryPassword + "\n";

// In the padded rows the argument is the key with a blank before it and a blank and a tab after
// it, so the text echoed by the server may differ from the argument; the search for the bare key
// finds both forms. The header row puts a line break and a second copy of the key inside the key
// itself. The launch, status and dashboard rows spell out an empty config only to reach the flags
// after it by position.
INSTANTIATE_TEST_SUITE_P(
    Calls, LeakScan,
    ::testing::Values(
        LeakCase{"configure_api_onboarded",
                 "configure_api",
                 {{"provider", "zai"}, {"apiKey", kKey}, {"baseUrl", ""}, {"model", "glm-5"}},
                 {{"onboard", {{"stdout", "stored " + kKey}}}}},
        LeakCase{"configure_api_onboarding_fails", "configure_api", kCustom, {{"onboard", kFailsEchoing}}},
        LeakCase{
            "configure_api_onboarding_crashes", "configure_api", kCustom, {{"onboard", kCrashesEchoing}}},
        LeakCase{"configure_api_onboarding_hangs",
                 "configure_api",
                 kCustom,
                 {{"onboard", {{"hang", true}, {"stderr", kKey}}}}},
        LeakCase{"configure_api_default_model_fails",
                 "configure_api",
                 {{"provider", "zai"}, {"apiKey", kKey}, {"baseUrl", ""}, {"model", "glm-5"}},
                 {{"config set", {{"exit", 1}, {"stderr", "cannot set\n"}}}}},
        LeakCase{
            "configure_api_broken_file",
            "configure_api",
            kCustom,
            {{"onboard", {{"exit", 3}}}},
            R"({"models": {"providers": {"old": {"apiKey": ")" + kKey + R"(",}}}, "x": ")" + kToken + "\"}"},
        LeakCase{"configure_api_file_only",
                 "configure_api",
                 {{"provider", "bailian"}, {"apiKey", kKey}, {"baseUrl", "https://x"}, {"model", ""}},
                 Json::object()},
        LeakCase{"test_api_connection_echoed",
                 "test_api_connection",
                 {{"baseUrl", kChat + "echo-key"}, {"apiKey", kKey}, {"model", "m"}},
                 Json::object()},
        // A key pasted with blanks around it, repeated as sent or as the server read it.
        LeakCase{"test_api_connection_echoed_padded",
                 "test_api_connection",
                 {{"baseUrl", kChat + "echo-key"}, {"apiKey", " " + kKey + " \t"}, {"model", "m"}},
                 Json::object()},
        LeakCase{"test_api_connection_echoed_trimmed",
                 "test_api_connection",
                 {{"baseUrl", kChat + "echo-trimmed-key"}, {"apiKey", " " + kKey + " \t"}, {"model", "m"}},
                 Json::object()},
        LeakCase{"test_api_connection_refused_key",
                 "test_api_connection",
                 {{"baseUrl", kChat + "bad-key"}, {"apiKey", kKey}, {"model", "m"}},
                 Json::object()},
        LeakCase{"test_api_connection_header_refused",
                 "test_api_connection",
                 {{"baseUrl", kChat + "model"}, {"apiKey", kKey + "\r\nX-Other: " + kKey}, {"model", "m"}},
                 Json::object()},
        LeakCase{"test_api_connection_no_server",
                 "test_api_connection",
                 {{"baseUrl", "http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/v1"},
                  {"apiKey", kKey},
                  {"model", "m"}},
                 Json::object()},
        LeakCase{"test_api_connection_stalled",
                 "test_api_connection",
                 {{"baseUrl", kChat + "stall-body"}, {"apiKey", kKey}, {"model", "m"}},
                 Json::object()},
        LeakCase{"configure_feishu_id_fails",
                 "configure_feishu",
                 {{"appId", "cli_1"}, {"appSecret", kSecret}},
                 {{"config set", {{"exit", 1}, {"stderr", kSecret}}}}},
        LeakCase{"configure_feishu_secret_fails",
                 "configure_feishu",
                 {{"appId", "cli_1"}, {"appSecret", kSecret}},
                 {{"config set",
                   Json::array({Json::object(), {{"exit", 1}, {"stdout", kSecret}, {"stderr", kSecret}}})}}},
        LeakCase{"configure_feishu_crashes",
                 "configure_feishu",
                 {{"appId", "cli_1"}, {"appSecret", kSecret}},
                 {{"config set", Json::array({Json::object(), kCrashesEchoing})}}},
        LeakCase{"launch", "launch_velmarin", Json::object(), Json::object(), "", true},
        LeakCase{"launch_fails",
                 "launch_velmarin",
                 Json::object(),
                 {{"gateway start", {{"exit", 1}}},
                  {"gateway run",
                   {{"gateway", {{"exitAfterMs", 0}, {"exitCode", 1}, {"exitStderr", "no port\n"}}}}},
                  {"doctor", {{"stdout", "checked\n"}}}}},
        LeakCase{"status", "check_velmarin_status", Json::object(), Json::object(), "", true, true},
        LeakCase{"dashboard", "velmarin_dashboard", Json::object(), Json::object(), "", true, true},
        LeakCase{"restart_fails",
                 "restart_velmarin_gateway",
                 Json::object(),
                 {{"gateway restart", {{"exit", 2}, {"stderr", "failed\n"}}}}},
        LeakCase{"health", "velmarin_health", Json::object(), Json::object()},
        LeakCase{"install_velmarin_private_registry",
                 "install_velmarin",
                 kPrivateRegistry,
                 {{"npm install", {{"stdout", kNpmEchoes}, {"stderr", kNpmEchoes}}}}},
        LeakCase{"install_velmarin_private_registry_fails",
                 "install_velmarin",
                 kPrivateRegistry,
                 {{"npm install", {{"exit", 1}, {"stdout", kNpmEchoes}, {"stderr", kNpmEchoes}}},
                  {"--version", {{"exit", 127}}}}},
        LeakCase{"uninstall",
                 "uninstall_components",
                 {{"uninstallVelmarin", true}, {"uninstallNode", false}, {"uninstallGit", false}},
                 Json::object()}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
