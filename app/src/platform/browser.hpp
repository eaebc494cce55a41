#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/environment.hpp"

namespace velmarinx {

// Hands a web address to the user's default browser.
class BrowserOpener {
  public:
    virtual ~BrowserOpener() = default;
    // Returns as soon as the address is handed over, without waiting for the browser; the
    // failure's own text (no prefix) when it cannot be handed over.
    virtual std::optional<std::string> open(const std::string& url) const = 0;
};

// Runs `xdg-open URL` (found on the program's PATH) as a direct child: the address is one
// argument, no shell reads it; the child is not awaited but is reaped when it ends.
class XdgOpenBrowser final : public BrowserOpener {
  public:
    explicit XdgOpenBrowser(std::shared_ptr<const Environment> environment);
    std::optional<std::string> open(const std::string& url) const override;

  private:
    std::shared_ptr<const Environment> environment_;
};

// Test builds: appends each address and a line feed to a file instead of opening it.
class RecordingBrowser final : public BrowserOpener {
  public:
    explicit RecordingBrowser(std::filesystem::path file);
    std::optional<std::string> open(const std::string& url) const override;

  private:
    std::filesystem::path file_;
};

}  // namespace velmarinx
