/*
 * Turns one provider's settings into the argument list for Velmarin's onboarding and into the
 * model name that may be set afterwards. Both the list and the follow-up decision rest on the same
 * exact, case-sensitive lookup of the provider id, so they always agree on who counts as a named
 * provider.
 */
#include "commands/config/onboarding.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace velmarinx {
namespace {

// Velmarin's providers with an authentication choice of their own, "<id>-api-key".
constexpr std::array<std::string_view, 5> kNamedProviders = {"zai", "openai", "qianfan", "moonshot",
                                                             "anthropic"};

bool is_named(const std::string& provider) {
    return std::find(kNamedProviders.begin(), kNamedProviders.end(), provider) != kNamedProviders.end();
}

}  // namespace

std::vector<std::string> onboarding_words(const ProviderSettings& settings) {
    std::vector<std::string> words = {"onboard",         "--non-interactive", "--accept-risk",
                                      "--skip-channels", "--skip-daemon",     "--skip-health",
                                      "--skip-skills",   "--skip-ui"};
    // The base URL of a named provider is Velmarin's own; it is not passed.
    const std::string choice = is_named(settings.provider) ? settings.provider : "custom";
    // "openai" gives "--auth-choice openai-api-key --openai-api-key" and then the key as a word of
    // its own; an unlisted id gives "custom-api-key" and "--custom-api-key" instead.
    words.insert(words.end(),
                 {"--auth-choice", choice + "-api-key", "--" + choice + "-api-key", settings.api_key});
    if (choice != "custom") return words;
    // An empty setting drops its flag as well, so no flag is followed by a blank value.
    if (!settings.base_url.empty()) words.insert(words.end(), {"--custom-base-url", settings.base_url});
    if (!settings.model.empty()) words.insert(words.end(), {"--custom-model-id", settings.model});
    return words;
}

bool sets_default_model(const ProviderSettings& settings) {
    return is_named(settings.provider) && !settings.model.empty();
}

std::string primary_model(const ProviderSettings& settings) {
    // Provider "openai" with model "m1" gives "openai/m1", while "team/m1" stays whole.
    if (settings.model.find('/') != std::string::npos) return settings.model;
    return settings.provider + "/" + settings.model;
}

}  // namespace velmarinx
