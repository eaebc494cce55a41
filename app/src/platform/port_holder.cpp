/*
 * Works out from a list of listening sockets who would answer a loopback connection on a port, and
 * words the message for a port held by someone else. Both address families are compared in one
 * 16-byte form, so one address test serves the whole list. Nothing here asks the system or keeps
 * state: the answer depends only on the sockets passed in.
 */
#include "platform/port_holder.hpp"

#include <algorithm>

namespace velmarinx {
namespace {

constexpr std::array<std::uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

bool is_mapped_ipv4(const std::array<std::uint8_t, 16>& address) {
    return std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), address.begin());
}

}  // namespace

std::array<std::uint8_t, 16> mapped_ipv4(const std::array<std::uint8_t, 4>& address) {
    std::array<std::uint8_t, 16> mapped{};
    std::copy(kMappedPrefix.begin(), kMappedPrefix.end(), mapped.begin());
    std::copy(address.begin(), address.end(), mapped.begin() + 12);
    return mapped;
}

bool takes_loopback_connections(const std::array<std::uint8_t, 16>& address) {
    if (is_mapped_ipv4(address)) {
        const bool any = address[12] == 0 && address[13] == 0 && address[14] == 0 && address[15] == 0;
        return any || address[12] == 127;
    }
    // :: (which also takes IPv4 connections unless the socket is IPv6 alone) or ::1.
    const bool zero_before_last =
        std::all_of(address.begin(), address.end() - 1, [](auto b) { return b == 0; });
    return zero_before_last && (address[15] == 0 || address[15] == 1);
}

PortHolder holder_among(const std::vector<ListeningSocket>& sockets, std::uint16_t port) {
    PortHolder holder = PortHolder::Nobody;
    for (const auto& socket : sockets) {
        if (socket.port != port || !takes_loopback_connections(socket.address)) continue;
        // One foreign listener settles the answer wherever it stands in the list, so Us is
        // returned only after every socket has been looked at.
        if (!socket.ours) return PortHolder::Others;
        holder = PortHolder::Us;
    }
    return holder;
}

std::string port_held_by_another_text(std::uint16_t port) {
    return "Another program holds the gateway's port " + std::to_string(port) +
           ": it is not this user's Velmarin gateway, so its dashboard was not opened. Close that program "
           "and try again.";
}

}  // namespace velmarinx
