#include "commands/install/seen_gateway_tokens.hpp"

#include <algorithm>

#include "commands/toolkit/gateway_token.hpp"

namespace velmarinx {

SeenGatewayTokens::SeenGatewayTokens(const CommandContext& context) : context_(context) {
    look_again();
}

void SeenGatewayTokens::look_again() {
    auto token = gateway_token(context_);
    if (!token) return;
    std::lock_guard lock(mutex_);
    if (std::find(tokens_.begin(), tokens_.end(), *token) == tokens_.end()) tokens_.push_back(*token);
}

std::string SeenGatewayTokens::masked(std::string text, TextCut cut) const {
    std::lock_guard lock(mutex_);
    for (const std::string& token : tokens_)
        text = without_token(std::move(text), token, cut);
    return text;
}

}  // namespace velmarinx
