/*
 * Runs the invoke program once per command and compares its one-line reply, "ok" or "error"
 * followed by JSON. Each run is a new process, so what carries over within a test is the config
 * file and the fake command line's scripted answers and records. The steps of a test therefore
 * depend on their order.
 */
#include <gtest/gtest.h>

#include "testing/fixture_server.hpp"
#include "testing/linux/gateway_fixture.hpp"
#include "testing/linux/run_program.hpp"

namespace velmarinx {
namespace {

// Quotes, shell syntax and a newline: the key survives only if it is passed as one argument and
// never through a shell. It must keep its "sk-invoke" beginning, and the secret its
// "feishu-secret", since the scan in invoke() looks for those.
const std::string kConfigKey = "sk-invoke-0123456789 & \"q\" %PATH% $(id) |x\nline";
const std::string kConfigSecret = "feishu-secret-0123 & \"q\" ^%x%";

// The provider and Feishu commands through the program's own dispatch, against the fake Velmarin
// command line and the chat server. Everything the program printed (events, the answer, standard
// error) is scanned for the key and the secret.
class InvokeConfig : public testing::GatewayFixture {
  protected:
    testing::ProgramRun invoke(const std::string& command, const Json& args = Json::object()) {
        testing::write_file(root / "profile.json",
                            Json{{"timeScale", 0.1},
                                 {"limitFloorMs", testing::kBusyMachineFloor.count()},
                                 {"gatewayPort", port},
                                 {"caFile", chat.ca_file()},
                                 {"machineEnvironmentFile", (root / "etc/environment").string()}}
                                .dump());
        testing::write_file(root / "etc/environment", "");
        auto run = testing::run_program(testing::kInvoke, {command, args.dump()},
                                        program_environment(root / "profile.json"));
        // Only the plain beginnings are searched for, so a key cut short or with its quotes and
        // newline escaped is still found.
        for (const std::string& secret : {std::string("sk-invoke"), std::string("feishu-secret")}) {
            EXPECT_EQ(run.out.find(secret), std::string::npos) << run.out;
            EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
        }
        return run;
    }

    Json provider(const std::string& id, const std::string& base = "", const std::string& model = "") {
        return {{"provider", id}, {"apiKey", kConfigKey}, {"baseUrl", base}, {"model", model}};
    }

    testing::FixtureServer chat{Json::object(), 30, {"--chat-api"}};
};

TEST_F(InvokeConfig, ConfigureApiOnboardsOrFallsBackToTheFile) {
    auto onboarded = invoke("configure_api", provider("zai", "", "glm-5"));
    EXPECT_EQ(onboarded.out, "ok null\n");
    EXPECT_EQ(onboarded.err, "");
    ASSERT_EQ(fake.velmarin_calls().size(), 2u);
    // Equal to the last character, newline included, so nothing on the way split or quoted it.
    EXPECT_EQ(fake.velmarin_calls()[0].argv.back(), kConfigKey);
    EXPECT_EQ(fake.velmarin_commands()[1], "config set agents.defaults.model.primary zai/glm-5");

    // The failing tool repeats the key on its standard error. The warning may give the exit code,
    // but the scan fails the test if that text is passed on.
    fake.on("onboard", {{"exit", 3}, {"stderr", "no such provider: " + kConfigKey}});
    auto fell_back = invoke("configure_api", provider("deepseek", "https://api.deepseek.example", "chat"));
    EXPECT_EQ(fell_back.out, "ok null\n");
    EXPECT_NE(
        fell_back.err.find("Warning: velmarin onboard failed, falling back to direct config: exit code: 3\n"),
        std::string::npos)
        << fell_back.err;
    // The fallback wrote the file itself, so the key is read back from there.
    auto config = Json::parse(testing::read_file(config_file()));
    EXPECT_EQ(config["models"]["providers"]["deepseek"]["apiKey"], kConfigKey);
    EXPECT_EQ(config["agents"]["defaults"]["model"]["primary"], "deepseek/chat");

    // The trailing comma is column 58, so the parser stops at the brace in column 59. The reply
    // gives the position without quoting the file, which holds a key of its own.
    testing::write_file(config_file(),
                        "{\"models\": {\"providers\": {\"x\": {\"apiKey\": \"sk-invoke-old\",}}}}");
    EXPECT_EQ(invoke("configure_api", provider("bailian")).out,
              "error \"Invalid velmarin.json: syntax error at line 1, column 59\"\n");
}

TEST_F(InvokeConfig, TestApiConnectionAnswersTheModelOrTheProvidersError) {
    Json args = {
        {"baseUrl", chat.https_url("/chat/model/")}, {"apiKey", "sk-invoke-0123456789"}, {"model", "glm-5"}};
    EXPECT_EQ(invoke("test_api_connection", args).out, "ok \"glm-5\"\n");
    // The provider's message comes through with *** where the key would stand.
    args["baseUrl"] = chat.https_url("/chat/echo-key");
    EXPECT_EQ(invoke("test_api_connection", args).out,
              "error \"API error (401): Incorrect API key provided: ***\"\n");
    // Sent as it is, the newline would end the header and make "X: 1" another one. The request has
    // to fail, and the error, of which only the beginning is compared, must not show the key.
    args["apiKey"] = "sk-invoke\nX: 1";
    EXPECT_EQ(invoke("test_api_connection", args).out.rfind("error \"Request failed: ", 0), 0u);
}

TEST_F(InvokeConfig, FeishuCommands) {
    EXPECT_EQ(invoke("configure_feishu", {{"appId", "cli_1"}, {"appSecret", kConfigSecret}}).out,
              "ok null\n");
    EXPECT_EQ(fake.stored_config()["channels.feishu.appSecret"], kConfigSecret);
    EXPECT_EQ(invoke("check_feishu_plugin").out, "ok false\n");
    EXPECT_EQ(invoke("install_feishu_plugin").out, "ok \"Plugin installed.\\n\"\n");
    // The same check now answers true: the answer follows the plugin list.
    fake.on("plugins list", {{"stdout", "@velmarin/feishu 1.0.0\n"}});
    EXPECT_EQ(invoke("check_feishu_plugin").out, "ok true\n");
    // The error names appId, the first setting to fail, and leaves out the tool's standard error,
    // here the secret itself.
    fake.on("config set", {{"exit", 1}, {"stderr", kConfigSecret}});
    EXPECT_EQ(invoke("configure_feishu", {{"appId", "cli_1"}, {"appSecret", kConfigSecret}}).out,
              "error \"Failed to set Feishu appId\"\n");
}

}  // namespace
}  // namespace velmarinx
