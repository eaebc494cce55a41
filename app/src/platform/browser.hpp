#pragma once

#include <filesystem>
#include <string>

#include "support/result.hpp"

namespace velmarinx {

// Hands a web address to the user's default browser.
class BrowserOpener {
  public:
    virtual ~BrowserOpener() = default;
    // Returns as soon as the address is handed over, without waiting for the browser; the
    // failure's own text (no prefix) when it cannot be handed over.
    virtual Result<void> open(const std::string& url) const = 0;
    // Waits until no address handed over is still waiting for the browser to fetch it (where an
    // opener serves the address itself, for a bounded time): for a program that would otherwise
    // end, and take that with it, as soon as its call is answered.
    virtual void wait_for_hand_offs() const {}
};

// Test builds: appends each address and a line feed to a file instead of opening it.
class RecordingBrowser final : public BrowserOpener {
  public:
    explicit RecordingBrowser(std::filesystem::path file);
    Result<void> open(const std::string& url) const override;

  private:
    std::filesystem::path file_;
};

}  // namespace velmarinx
