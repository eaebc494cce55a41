/*
 * Pulls one value out of the text that the reg command prints, and expands its percent references
 * on request. Lines are cut at line feeds with a trailing carriage return dropped, so both kinds
 * of line end read alike.
 */
#include "platform/windows/portable/reg_query.hpp"

#include "support/text.hpp"

namespace velmarinx::windows {

std::optional<std::string> reg_query_value(std::string_view output) {
    for (auto line : split(output, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find("REG_") == std::string::npos) continue;
        for (std::string_view type : {"REG_EXPAND_SZ", "REG_SZ"}) {
            auto at = line.find(type);
            if (at != std::string::npos) return trim_unicode(std::string_view(line).substr(at + type.size()));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> parse_reg_path_value(std::string_view output, const VariableLookup& lookup) {
    auto value = reg_query_value(output);
    // Emptiness is tested on the raw text, before any reference is expanded.
    if (!value || value->empty()) return std::nullopt;
    return expand_percent_references(*value, lookup);
}

}  // namespace velmarinx::windows
