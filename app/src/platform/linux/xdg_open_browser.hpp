#pragma once

#include <chrono>
#include <memory>

#include "platform/browser.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"

namespace velmarinx {

// How long a hand-off page is kept for the browser to read: a browser that has to start first
// may take a while.
inline constexpr std::chrono::milliseconds kHandOffPageLifetime = std::chrono::minutes(2);

// Runs `xdg-open URL` (found on the program's PATH) as a direct child: the address is one
// argument, no shell reads it; the child is not awaited but is reaped when it ends. An address
// with a fragment (the dashboard's token) is handed over as a private page in the private
// temporary folder instead (see hand_off_page.hpp), removed after `page_lifetime`.
class XdgOpenBrowser final : public BrowserOpener {
  public:
    XdgOpenBrowser(std::shared_ptr<const Environment> environment,
                   std::shared_ptr<const KnownFolders> folders,
                   std::chrono::milliseconds page_lifetime = kHandOffPageLifetime);
    Result<void> open(const std::string& url) const override;

  private:
    Result<void> run_xdg_open(const std::string& argument) const;

    std::shared_ptr<const Environment> environment_;
    std::shared_ptr<const KnownFolders> folders_;
    std::chrono::milliseconds page_lifetime_;
};

}  // namespace velmarinx
