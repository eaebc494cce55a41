#pragma once

#include <string>
#include <string_view>

#include "app/context.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace velmarinx {

// Velmarin's configuration file, velmarin.json in its data folder, as this program writes it.

// What the user gave for one AI provider.
struct ProviderSettings {
    std::string provider;
    std::string api_key;
    std::string base_url;
    std::string model;
};

// The file's text read as strict JSON: one value, no comments, no trailing commas, no byte-order
// mark. The fault's description gives its position only: the text around it may hold a key.
Result<SortedJson> parse_config_text(std::string_view text);

// Stores the provider's entry (replacing any earlier one of that id whole) under
// models.providers and makes it the default model in agents.defaults.model.primary; every other
// member stays as it was. Fails, leaving `root` as it was, when the root or a member on the way
// is not an object.
Result<void> merge_provider(SortedJson& root, const ProviderSettings& settings);

// The file's written form: keys in ascending byte order, two blanks per level, "\n" line ends,
// no line end after the root's closing brace.
Result<std::string> config_file_text(const SortedJson& root);

// Merges the provider into the file and puts the new file in place of the old in one step,
// readable by this user only. Saves of this program queue on a lock, so two saves at once both
// land, one after the other. A file that cannot be read as a JSON object is never overwritten.
Result<void> write_provider_config(const CommandContext& context, const ProviderSettings& settings);

}  // namespace velmarinx
