#include "platform/linux/xdg_open_browser.hpp"

#include <algorithm>

#include "platform/linux/child.hpp"
#include "support/tokened_address.hpp"

namespace velmarinx {

XdgOpenBrowser::XdgOpenBrowser(std::shared_ptr<const Environment> environment,
                               std::chrono::milliseconds hand_off_lifetime, PeerCheck peer_is_ours,
                               std::shared_ptr<const PortOwnership> ports)
    : environment_(std::move(environment)),
      hand_off_lifetime_(hand_off_lifetime),
      peer_is_ours_(std::move(peer_is_ours)),
      ports_(std::move(ports)) {}

Result<void> XdgOpenBrowser::open(const std::string& url) const {
    // Other addresses, fragments and all, are handed over as they are.
    if (!fragment_carries_token(url)) return run_xdg_open(url);
    auto started = LoopbackHandOff::start(url, hand_off_lifetime_, peer_is_ours_, target_check());
    if (!started) return Failure{started.error()};
    std::shared_ptr<LoopbackHandOff> hand_off = std::move(started).value();
    // Dropped on failure: its listener closes at once.
    if (auto opened = run_xdg_open(hand_off->address()); !opened) return opened;
    std::lock_guard lock(mutex_);
    std::erase_if(hand_offs_, [](const auto& earlier) { return earlier->ended(); });
    hand_offs_.push_back(std::move(hand_off));
    return {};
}

TargetCheck XdgOpenBrowser::target_check() const {
    return [ports = ports_](const std::string& target) -> Result<std::string> {
        const auto port = loopback_port_of(target);
        if (!port) return target;
        // As open_guarding_token decides before the browser is started: the token goes only to
        // this user's listener, and with nothing listening the address goes without it.
        const PortHolder holder = ports ? ports->holder(*port) : PortHolder::Others;
        if (holder == PortHolder::Others) return Failure{port_held_by_another_text(*port)};
        return holder == PortHolder::Us ? target : without_fragment(target);
    };
}

void XdgOpenBrowser::wait_for_hand_offs() const {
    std::vector<std::shared_ptr<LoopbackHandOff>> pending;
    {
        std::lock_guard lock(mutex_);
        pending = hand_offs_;
    }
    for (const auto& hand_off : pending)
        hand_off->wait();
}

Result<void> XdgOpenBrowser::run_xdg_open(const std::string& argument) const {
    ChildCommand command;
    command.program = "xdg-open";
    command.arguments = {argument};
    command.stdout_setting = StreamSetting::Null;
    command.stderr_setting = StreamSetting::Null;
    try {
        // Dropped at once: the child runs on and is reaped in the background.
        start_child(command, *environment_);
    } catch (const ProcessError& error) {
        return Failure{std::string(error.what())};
    }
    return {};
}

}  // namespace velmarinx
