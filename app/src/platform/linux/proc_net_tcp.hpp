#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/port_holder.hpp"

namespace velmarinx {

// The listening sockets of a /proc/net/tcp (`ipv6` false) or /proc/net/tcp6 text, each marked
// ours when its owner's uid is `our_uid`. Lines that do not parse are skipped.
std::vector<ListeningSocket> listening_sockets_in(std::string_view table, bool ipv6, uid_t our_uid);

// One end of a TCP connection: its address as ListeningSocket gives it (an IPv4 address in its
// mapped IPv6 form) and its port.
struct SocketEnd {
    std::array<std::uint8_t, 16> address{};
    std::uint16_t port = 0;
    bool operator==(const SocketEnd&) const = default;
};

// The uid of the socket in a /proc/net/tcp (`ipv6` false) or /proc/net/tcp6 text whose own end is
// `local` and whose other end is `remote`; none when the table has no such socket, or only one
// in TIME_WAIT, which no process holds any more.
std::optional<uid_t> connection_owner_in(std::string_view table, bool ipv6, const SocketEnd& local,
                                         const SocketEnd& remote);

// Whether the socket at the far end of a loopback connection we accepted belongs to this
// process's effective user: the kernel's tables of this network namespace name the owner of the
// socket whose own end is `peer` and whose other end is `us`. False when no table names one.
// Only a connection within this machine has its far end in these tables.
bool loopback_peer_is_ours(const SocketEnd& peer, const SocketEnd& us);

// loopback_peer_is_ours over the given tables, with `our_uid` as this user: tests stand in
// another user's connection this way.
bool loopback_peer_is_ours_in(const std::filesystem::path& tcp, const std::filesystem::path& tcp6,
                              uid_t our_uid, const SocketEnd& peer, const SocketEnd& us);

// The kernel's socket tables of this network namespace; a socket's owner is the uid the table
// gives it (the user that created it), compared with this process's effective uid. The tables'
// paths and the uid are set only by tests, which stand in another user's listener this way.
class ProcNetPortOwnership final : public PortOwnership {
  public:
    ProcNetPortOwnership();
    ProcNetPortOwnership(std::filesystem::path tcp, std::filesystem::path tcp6, uid_t our_uid);
    PortHolder holder(std::uint16_t port) const override;

  private:
    std::filesystem::path tcp_;
    std::filesystem::path tcp6_;
    uid_t our_uid_;
};

}  // namespace velmarinx
