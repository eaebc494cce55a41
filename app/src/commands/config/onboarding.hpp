#pragma once

#include <string>
#include <vector>

#include "commands/config/velmarin_config.hpp"

namespace velmarinx {

// How Velmarin's own onboarding is asked to take up an AI provider.

// The provider Velmarin's onboarding cannot configure: it goes straight into the file.
inline constexpr std::string_view kFileOnlyProvider = "bailian";

// The words after "velmarin": the fixed non-interactive ones, then the provider's way of
// authenticating. An id that is not exactly one of Velmarin's named providers is onboarded as a
// custom one, with its base URL and model when they are given.
std::vector<std::string> onboarding_words(const ProviderSettings& settings);

// Whether a successful onboarding is followed by setting the default model: for Velmarin's named
// providers, when a model was given (a custom provider got its model during onboarding).
bool sets_default_model(const ProviderSettings& settings);

// The default model as Velmarin names it: the model when it already holds a "/", else
// "provider/model".
std::string primary_model(const ProviderSettings& settings);

}  // namespace velmarinx
