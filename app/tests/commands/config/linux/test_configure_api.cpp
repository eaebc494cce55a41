/*
 * Runs configure_api against a fake velmarin and compares the argument lists it received, the
 * config file and the text on standard error. A provider is normally onboarded through velmarin
 * and, if it is a named one with a model, then gets a default model by a second call; bailian is
 * written straight into the file. Failed or overdue onboarding falls back to the file, while a
 * failed default model step only warns. Behaviour set with fake.on has to be in place before
 * configure is called.
 */
#include <chrono>

#include "commands/config/onboarding.hpp"
#include "config_fixture.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/linux/run_program.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// Every onboard call starts with these words in this order; the lists are compared exactly, so a
// reordered flag fails the tests.
const std::vector<std::string> kFixedOnboardWords = {"onboard",         "--non-interactive", "--accept-risk",
                                                     "--skip-channels", "--skip-daemon",     "--skip-health",
                                                     "--skip-skills",   "--skip-ui"};

// Appends to a copy, which leaves the shared list intact for the next call.
std::vector<std::string> onboard(std::vector<std::string> after) {
    std::vector<std::string> words = kFixedOnboardWords;
    words.insert(words.end(), after.begin(), after.end());
    return words;
}

std::string expected_file(const std::string& name) {
    return testing::read_file(fs::path(VELMARINX_SOURCE_DIR) / "tests/fixtures/velmarin_config" / name);
}

class ConfigureApi : public testing::ConfigFixture {
  protected:
    // standard_error gathers the output of all calls in a test, and "sk-" is how the hostile key
    // and the other long keys begin.
    void TearDown() override {
        // Whatever a case did, neither the key nor the secret shows in what the command printed.
        EXPECT_EQ(standard_error.find("sk-"), std::string::npos) << standard_error;
        testing::ConfigFixture::TearDown();
    }
};

// The base URL given here appears in neither call, since a named provider does not use it. The
// bare model "glm-5" gets the provider in front and becomes "zai/glm-5".
TEST_F(ConfigureApi, NamedProviderIsOnboardedThenGetsItsDefaultModel) {
    Outcome outcome = configure("zai", testing::kHostileKey, "https://not.passed/", "glm-5");
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_TRUE(outcome.value().is_null());
    EXPECT_EQ(velmarin_argv(),
              (std::vector<std::vector<std::string>>{
                  onboard({"--auth-choice", "zai-api-key", "--zai-api-key", testing::kHostileKey}),
                  {"config", "set", "agents.defaults.model.primary", "zai/glm-5"}}));
    EXPECT_EQ(standard_error, "");
    EXPECT_FALSE(fs::exists(config_file()));
}

TEST_F(ConfigureApi, CustomProviderGetsItsValuesAsSingleArgumentsAndNoDefaultModelStep) {
    // Quotes, operators, blanks and the final line break must all arrive inside one argument, with
    // no shell splitting or expanding them.
    const std::string base = "https://h.example/v1?a=1&b=\"2\" |x ^%y% $(z)\n";
    const std::string model = "org/m \"1\" & <2>";
    Outcome outcome = configure("deepseek", testing::kHostileKey, base, model);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(velmarin_argv(),
              (std::vector<std::vector<std::string>>{
                  onboard({"--auth-choice", "custom-api-key", "--custom-api-key", testing::kHostileKey,
                           "--custom-base-url", base, "--custom-model-id", model})}));
}

// A model that already starts with its provider is not prefixed again: "openai/gpt-4o" stays as it
// is.
TEST_F(ConfigureApi, DefaultModelFailureIsOnlyAWarning) {
    fake.on("config set", {{"exit", 1}, {"stderr", "unknown model\n"}});
    Outcome outcome = configure("openai", "k", "", "openai/gpt-4o");
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(fake.velmarin_commands().back(), "config set agents.defaults.model.primary openai/gpt-4o");
    // One line break comes from the child's own text and the other ends the warning.
    EXPECT_EQ(standard_error, "Warning: velmarin config set failed: unknown model\n\n");
}

TEST_F(ConfigureApi, HangingDefaultModelStepIsEndedAtItsLimitAndOnlyAWarning) {
    scale = 0.04;  // 30 s become 1.2 s
    // With the fixture's usual floor the limit could be raised above the scaled 1.2 s.
    floor = testing::kLimitsRunOut;
    fake.on("config set", {{"hang", true}, {"grandchildMs", 30000}});
    Outcome outcome = configure("openai", "k", "", "gpt-4o");
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    // The warning names the limit as written, 30 s, not the 1.2 s that really passed.
    EXPECT_EQ(standard_error, "Warning: velmarin config set timed out after 30s\n");
    // Ending the step has to take its grandchild along, so the wait is for no process of the fake
    // to be left.
    EXPECT_TRUE(testing::eventually([&] { return fake.running_processes().empty(); }));
}

TEST_F(ConfigureApi, NoModelNoDefaultModelStep) {
    ASSERT_TRUE(configure("moonshot", "k", "", "").ok());
    EXPECT_EQ(fake.velmarin_calls().size(), 1u);
}

TEST_F(ConfigureApi, BailianGoesStraightIntoTheFile) {
    Outcome outcome = configure("bailian", "sk-bailian-0123456789",
                                "https://dashscope.example/compatible-mode/v1/", "qwen-max");
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_TRUE(fake.velmarin_calls().empty());
    // Compared as text, so key order and layout count as well as the values.
    EXPECT_EQ(testing::read_file(config_file()), expected_file("missing.after.json"));
    EXPECT_EQ(standard_error, "");
}

// The search for velmarin comes before the choice of provider. Bailian would make no velmarin
// call, yet it is refused too and leaves no file.
TEST_F(ConfigureApi, WithoutVelmarinNothingIsWrittenEvenForBailian) {
    fake.remove("velmarin");
    for (const char* provider : {"bailian", "zai", "custom"}) {
        Outcome outcome = configure(provider, "k", "", "");
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(
            outcome.error(),
            "velmarin is not found in PATH. If you just installed it, please restart the application and try "
            "again.");
    }
    EXPECT_FALSE(fs::exists(config_file()));
}

TEST_F(ConfigureApi, FailedOnboardingFallsBackToTheFileUnderTheGivenId) {
    // The fake's error text repeats the key. The warning therefore gives only the exit code, and
    // the key ends up in the file alone.
    fake.on("onboard", {{"exit", 1}, {"stderr", "onboarding refused sk-deep-0123456789\n"}});
    Outcome outcome = configure("deepseek", "sk-deep-0123456789", "https://api.deepseek.example/v1", "");
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(standard_error,
              "Warning: velmarin onboard failed, falling back to direct config: exit code: 1\n");
    auto config = Json::parse(testing::read_file(config_file()));
    EXPECT_EQ(config["models"]["providers"]["deepseek"]["apiKey"], "sk-deep-0123456789");
    // With an empty model the fallback writes "default" after the provider id.
    EXPECT_EQ(config["agents"]["defaults"]["model"]["primary"], "deepseek/default");
    // No default model step on this path.
    EXPECT_EQ(fake.velmarin_calls().size(), 1u);
}

// "[]" is valid JSON but no object. The fallback then returns an error and leaves the file as it
// was, rather than replacing it.
TEST_F(ConfigureApi, FallbackReportsTheFilesError) {
    testing::write_file(config_file(), "[]");
    fake.on("onboard", {{"exit", 2}});
    Outcome outcome = configure("zai", "k", "", "glm-5");
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "Config is not an object");
    EXPECT_EQ(testing::read_file(config_file()), "[]");
}

// An onboarding past its 60 s is given up, not ended: the fallback writes the file, and the
// onboarding runs on by itself.
TEST_F(ConfigureApi, HangingOnboardingIsGivenUpAndLeftRunningWhileTheFileIsWritten) {
    scale = 0.02;  // 60 s become 1.2 s
    floor = testing::kLimitsRunOut;
    fake.on("onboard", {{"hang", true}});
    Outcome outcome = configure("custom", "sk-custom-0123456789", "https://c.example", "m");
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(standard_error,
              "Warning: velmarin onboard failed, falling back to direct config: velmarin onboard timed out "
              "after 60s\n");
    EXPECT_EQ(Json::parse(testing::read_file(config_file()))["agents"]["defaults"]["model"]["primary"],
              "custom/m");
    // On a busy machine its start may be recorded only after the answer.
    ASSERT_TRUE(testing::eventually([&] { return !fake.velmarin_calls().empty(); }));
    // front() relies on the wait above, as the list may still be empty before it. The process
    // still runs after configure has returned, whereas an overdue default model step is ended.
    EXPECT_FALSE(testing::process_ended(fake.velmarin_calls().front().pid));
}

}  // namespace
}  // namespace velmarinx
