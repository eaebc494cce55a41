#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/linux/proc_net_tcp.hpp"
#include "platform/linux/unique_fd.hpp"
#include "support/result.hpp"

namespace velmarinx {

// An address whose fragment carries a secret (the dashboard's "#token=") must not stand on the
// browser's command line, which every local user can read for the browser's whole life; nor can
// it go through a file, since a confined browser (a snap's, a Flatpak's) sees neither our /tmp
// nor the hidden folders of the home folder. Confined browsers do share the machine's network:
// the browser is handed a one-time loopback address of ours instead, which redirects it to the
// secret address, and only a browser of this user's.

// `url` as it may stand in a Location header: every byte that a browser's address parser would
// percent-encode in a fragment anyway (controls, blank, '"', '<', '>', '`', DEL, and bytes from
// 0x80) as %XX, so that no header can be broken out of and the browser arrives at the same address.
std::string location_header_value(std::string_view url);

// How long a hand-off waits for its browser: one that has to start first may take a minute.
inline constexpr std::chrono::milliseconds kHandOffLifetime = std::chrono::minutes(2);

// Decides whether the far end of an accepted connection is this user's; the kernel's connection
// table in production (loopback_peer_is_ours).
using PeerCheck = std::function<bool(const SocketEnd& peer, const SocketEnd& us)>;

// Asked when this user's browser fetches the path, since where the secret address leads may have
// changed hands since the hand-off began: the address to redirect the browser to (the secret one,
// or less of it), or the text of a plain page to answer instead.
using TargetCheck = std::function<Result<std::string>(const std::string& target)>;

// One hand-off: a listener on 127.0.0.1 and an unguessable path, served by a thread of its own
// until this user's browser has fetched the path or `lifetime` has passed, whichever is first.
// A connection from another user's socket is answered 403 and closed as soon as it is accepted,
// so that only this user's connections wait in the hand-off's few places. The fetch of the path
// answers 302 to the address `check_target` gives, or its page; any other request gets an answer
// without the secret and does not use the hand-off up. Dropping it ends the listener and the
// thread at once; nothing is written anywhere and nothing outlives it.
class LoopbackHandOff {
    struct Private {};

  public:
    explicit LoopbackHandOff(Private) {}
    static Result<std::unique_ptr<LoopbackHandOff>> start(
        std::string target, std::chrono::milliseconds lifetime = kHandOffLifetime,
        PeerCheck peer_is_ours = loopback_peer_is_ours, TargetCheck check_target = {});
    ~LoopbackHandOff();
    LoopbackHandOff(const LoopbackHandOff&) = delete;
    LoopbackHandOff& operator=(const LoopbackHandOff&) = delete;

    // "http://127.0.0.1:PORT/PATH": what the browser is handed. Holds no secret.
    const std::string& address() const { return address_; }
    // Waits until the secret address has been fetched or the lifetime is over.
    void wait();
    // Whether it has ended (fetched, or its time up).
    bool ended() const;

  private:
    void serve(UniqueFd listener, std::string path, std::string target,
               std::chrono::steady_clock::time_point until, PeerCheck peer_is_ours, TargetCheck check_target);
    void mark_ended();

    std::string address_;
    UniqueFd stop_reader_;
    UniqueFd stop_writer_;
    mutable std::mutex mutex_;
    std::condition_variable ended_signal_;
    bool ended_ = false;
    std::thread thread_;
};

}  // namespace velmarinx
