#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/browser.hpp"
#include "platform/environment.hpp"
#include "platform/linux/loopback_hand_off.hpp"
#include "platform/port_holder.hpp"

namespace velmarinx {

// Runs `xdg-open URL` (found on the program's PATH) as a direct child: the address is one
// argument, no shell reads it; the child is not awaited but is reaped when it ends. An address
// whose fragment carries a token (the dashboard's) is served instead through a one-time loopback
// address of ours (see loopback_hand_off.hpp), which waits `hand_off_lifetime` at most. When the
// browser fetches it, `ports` is asked again who holds a loopback address's port, as the caller
// asked before handing the address over: the secret address goes to this user's listener only.
class XdgOpenBrowser final : public BrowserOpener {
  public:
    explicit XdgOpenBrowser(std::shared_ptr<const Environment> environment,
                            std::chrono::milliseconds hand_off_lifetime = kHandOffLifetime,
                            PeerCheck peer_is_ours = loopback_peer_is_ours,
                            std::shared_ptr<const PortOwnership> ports = make_system_port_ownership());
    Result<void> open(const std::string& url) const override;
    void wait_for_hand_offs() const override;

  private:
    Result<void> run_xdg_open(const std::string& argument) const;
    // What the fetch of a hand-off is answered, decided when it is fetched.
    TargetCheck target_check() const;

    std::shared_ptr<const Environment> environment_;
    std::chrono::milliseconds hand_off_lifetime_;
    PeerCheck peer_is_ours_;
    std::shared_ptr<const PortOwnership> ports_;
    // The hand-offs still served or not yet looked at again; each ends with its lifetime, and
    // dropping it ends it at once.
    mutable std::mutex mutex_;
    mutable std::vector<std::shared_ptr<LoopbackHandOff>> hand_offs_;
};

}  // namespace velmarinx
