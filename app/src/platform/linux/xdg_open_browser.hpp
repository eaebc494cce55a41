#pragma once

#include <memory>

#include "platform/browser.hpp"
#include "platform/environment.hpp"

namespace velmarinx {

// Runs `xdg-open URL` (found on the program's PATH) as a direct child: the address is one
// argument, no shell reads it; the child is not awaited but is reaped when it ends.
class XdgOpenBrowser final : public BrowserOpener {
  public:
    explicit XdgOpenBrowser(std::shared_ptr<const Environment> environment);
    Result<void> open(const std::string& url) const override;

  private:
    std::shared_ptr<const Environment> environment_;
};

}  // namespace velmarinx
