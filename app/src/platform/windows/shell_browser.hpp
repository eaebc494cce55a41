#pragma once

#include "platform/browser.hpp"

namespace velmarinx {

// Hands the address to the shell, which opens it in the user's default browser.
class ShellBrowser final : public BrowserOpener {
  public:
    Result<void> open(const std::string& url) const override;
};

}  // namespace velmarinx
