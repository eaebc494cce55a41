#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmarinx {

// Who would receive a connection to a loopback address on a TCP port.
enum class PortHolder {
    Nobody,  // nothing listens there
    Us,      // every listener that could take it is this user's
    Others   // at least one is another user's, or its owner cannot be told
};

// One listening TCP socket as the system's socket table shows it.
struct ListeningSocket {
    // The local address in network order; an IPv4 address in its mapped IPv6 form
    // (::ffff:a.b.c.d).
    std::array<std::uint8_t, 16> address{};
    std::uint16_t port = 0;
    bool ours = false;
};

// The IPv6 form of an IPv4 address given in network order.
std::array<std::uint8_t, 16> mapped_ipv4(const std::array<std::uint8_t, 4>& address);

// Whether a socket bound to `address` takes connections made to a loopback address: a loopback
// address itself (127.0.0.0/8, ::1) or the any address of either family.
bool takes_loopback_connections(const std::array<std::uint8_t, 16>& address);

// The holder of `port` among `sockets`: Nobody when none of them takes loopback connections on
// it, Us when every one that does is ours, else Others.
PortHolder holder_among(const std::vector<ListeningSocket>& sockets, std::uint16_t port);

// The system's table of listening sockets, asked who holds a loopback port: a secret meant for a
// local server (the gateway's token) goes only to a server of this user's, never to whatever
// another local user has put on the port.
class PortOwnership {
  public:
    virtual ~PortOwnership() = default;
    // Others also when the table cannot be read.
    virtual PortHolder holder(std::uint16_t port) const = 0;
};

// The failure of a command that found something other than our gateway answering on `port`; also
// the page the dashboard's loopback hand-off shows in that case.
std::string port_held_by_another_text(std::uint16_t port);

// The system's own table, with this process's user as "us".
std::shared_ptr<const PortOwnership> make_system_port_ownership();

}  // namespace velmarinx
