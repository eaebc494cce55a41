/*
 * Finds the gateway's token by locating the configuration file, reading its bytes and walking the
 * parsed JSON. Each stage that fails answers none, so callers cannot tell a missing file from a
 * malformed one.
 */
#include "commands/toolkit/gateway_token.hpp"

#include "commands/toolkit/config_file.hpp"
#include "commands/toolkit/tools.hpp"
#include "support/json.hpp"
#include "support/text.hpp"

namespace velmarinx {

std::optional<std::string> velmarin_config_bytes(const CommandContext& context) {
    auto home = velmarin_home_dir(context);
    if (!home) return std::nullopt;
    auto read = read_config_file(home.value() / "velmarin.json");
    if (!read) return std::nullopt;
    return std::move(read).value();
}

std::optional<std::string> gateway_token_in(const std::optional<std::string>& config_text) {
    if (!config_text || !is_valid_utf8(*config_text)) return std::nullopt;
    // The JSON reader would skip a byte order mark; the file must hold nothing but the value.
    if (config_text->starts_with("\xEF\xBB\xBF")) return std::nullopt;
    // Checked on the raw text, before the parser builds a tree from it.
    if (json_nests_deeper_than(*config_text, kConfigNestingLimit)) return std::nullopt;
    // With exceptions off, malformed text gives a discarded value, tested next.
    Json config = Json::parse(*config_text, nullptr, /*allow_exceptions=*/false);
    if (config.is_discarded()) return std::nullopt;
    const Json* token = member_at(config, {"gateway", "auth", "token"});
    // A token of another type, such as a number, is not converted.
    if (token == nullptr || !token->is_string()) return std::nullopt;
    return token->get<std::string>();
}

std::optional<std::string> gateway_token(const CommandContext& context) {
    return gateway_token_in(velmarin_config_bytes(context));
}

}  // namespace velmarinx
