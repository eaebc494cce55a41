#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/context.hpp"
#include "support/secret_masks.hpp"

namespace velmarinx {

// The gateway's tokens an install has seen in Velmarin's configuration: the one there when it
// began, and any one its steps have written since. Velmarin's install scripts may print the
// configuration, token and all, and npm quotes them in its errors: every text the install shows
// has each of these masked. Safe to use from the threads that read a child's output.
class SeenGatewayTokens {
  public:
    explicit SeenGatewayTokens(const CommandContext& context);

    // Reads the configuration again and keeps a token not seen before.
    void look_again();

    // `text` with every token seen masked (see mask_secret for `cut`).
    std::string masked(std::string text, TextCut cut = TextCut::None) const;

  private:
    const CommandContext& context_;
    mutable std::mutex mutex_;
    std::vector<std::string> tokens_;
};

}  // namespace velmarinx
