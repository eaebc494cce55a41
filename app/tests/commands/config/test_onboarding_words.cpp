/*
 * Checks how provider settings become the words of velmarin's onboarding command, and whether a
 * default model is to be set afterwards and under which name. Each case runs the same settings
 * through all three decisions, so the command line and the default model cannot drift apart
 * unnoticed. Providers with an option of their own and those that fall back to the custom one take
 * different paths in both.
 */
#include <gtest/gtest.h>

#include "commands/config/onboarding.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

// These words open the command for all providers. The vectors are compared element by element, so
// their order counts as well as their presence.
const std::vector<std::string> kFixed = {"onboard",         "--non-interactive", "--accept-risk",
                                         "--skip-channels", "--skip-daemon",     "--skip-health",
                                         "--skip-skills",   "--skip-ui"};

struct WordsCase {
    std::string label;
    ProviderSettings settings;
    std::vector<std::string> after_fixed;
    bool default_model;
    // It is compared only when default_model is true; in the other cases the empty text is just a
    // filler.
    std::string primary;
};

class Onboarding : public ::testing::TestWithParam<WordsCase> {};

TEST_P(Onboarding, WordsAndDefaultModel) {
    const auto& param = GetParam();
    std::vector<std::string> expected = kFixed;
    expected.insert(expected.end(), param.after_fixed.begin(), param.after_fixed.end());
    EXPECT_EQ(onboarding_words(param.settings), expected);
    EXPECT_EQ(sets_default_model(param.settings), param.default_model);
    // The name is asked for only once the settings are known to set a default model.
    if (param.default_model) {
        EXPECT_EQ(primary_model(param.settings), param.primary);
    }
}

// The provider's name must match exactly: "Zai", "zai " with a blank and "open" all fall back to
// the custom option. A provider with its own option passes just the key, even an empty one, and
// leaves out the base URL. The custom option adds the base URL and the model only where they are
// not empty, and sets no default model. With a known provider a model does become the default, and
// "openai/gpt-4o" does not get its openai prefix twice.
INSTANTIATE_TEST_SUITE_P(
    Providers, Onboarding,
    ::testing::Values(
        WordsCase{"zai",
                  {"zai", "k", "https://ignored", "glm-5"},
                  {"--auth-choice", "zai-api-key", "--zai-api-key", "k"},
                  true,
                  "zai/glm-5"},
        WordsCase{"openai_model_with_slash",
                  {"openai", "k", "", "openai/gpt-4o"},
                  {"--auth-choice", "openai-api-key", "--openai-api-key", "k"},
                  true,
                  "openai/gpt-4o"},
        WordsCase{"qianfan",
                  {"qianfan", "k", "", "m"},
                  {"--auth-choice", "qianfan-api-key", "--qianfan-api-key", "k"},
                  true,
                  "qianfan/m"},
        WordsCase{"moonshot_without_model",
                  {"moonshot", "k", "https://x", ""},
                  {"--auth-choice", "moonshot-api-key", "--moonshot-api-key", "k"},
                  false,
                  ""},
        WordsCase{"anthropic",
                  {"anthropic", "", "", "c"},
                  {"--auth-choice", "anthropic-api-key", "--anthropic-api-key", ""},
                  true,
                  "anthropic/c"},
        WordsCase{"custom_bare",
                  {"custom", "k", "", ""},
                  {"--auth-choice", "custom-api-key", "--custom-api-key", "k"},
                  false,
                  ""},
        WordsCase{"deepseek_with_everything",
                  {"deepseek", "k", "https://api.example/v1/", "deepseek-chat"},
                  {"--auth-choice", "custom-api-key", "--custom-api-key", "k", "--custom-base-url",
                   "https://api.example/v1/", "--custom-model-id", "deepseek-chat"},
                  false,
                  ""},
        WordsCase{"model_only",
                  {"quorvane", "k", "", "q"},
                  {"--auth-choice", "custom-api-key", "--custom-api-key", "k", "--custom-model-id", "q"},
                  false,
                  ""},
        WordsCase{"case_differs",
                  {"Zai", "k", "", "glm"},
                  {"--auth-choice", "custom-api-key", "--custom-api-key", "k", "--custom-model-id", "glm"},
                  false,
                  ""},
        WordsCase{"trailing_blank",
                  {"zai ", "k", "", ""},
                  {"--auth-choice", "custom-api-key", "--custom-api-key", "k"},
                  false,
                  ""},
        WordsCase{"prefix_of_a_name",
                  {"open", "k", "", ""},
                  {"--auth-choice", "custom-api-key", "--custom-api-key", "k"},
                  false,
                  ""}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
