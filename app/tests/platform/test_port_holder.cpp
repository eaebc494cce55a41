/*
 * Checks who holds a port, judged from a list of listening sockets. The first table settles which
 * listening addresses take connections made to loopback; the second builds on that rule, giving
 * lists of address, port and whether the socket is ours, and expects nobody, us or others. The
 * sockets are plain data made by the two address helpers, so no real port is opened.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/port_holder.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

using Address = std::array<std::uint8_t, 16>;

Address ipv4_address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return mapped_ipv4({a, b, c, d});
}

// Aligns the given bytes to the end and leaves those before them zero: {1} sets byte 15 alone and
// gives ::1, and an empty list gives ::, the any address. The list may hold at most 16 bytes, or
// the copy would begin before the array.
Address ipv6_address(std::initializer_list<std::uint8_t> tail) {
    Address address{};
    std::copy(tail.begin(), tail.end(), address.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return address;
}

struct AddressCase {
    std::string label;
    Address address;
    bool takes_loopback;
};

class LoopbackListenerAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(LoopbackListenerAddress, TakesLoopbackConnectionsOrNot) {
    EXPECT_EQ(takes_loopback_connections(GetParam().address), GetParam().takes_loopback);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopbackListenerAddress,
    ::testing::Values(AddressCase{"ipv4_loopback", ipv4_address(127, 0, 0, 1), true},
                      AddressCase{"ipv4_other_loopback", ipv4_address(127, 5, 6, 7), true},
                      AddressCase{"ipv4_any", ipv4_address(0, 0, 0, 0), true},
                      AddressCase{"ipv4_lan_address", ipv4_address(192, 168, 1, 5), false},
                      AddressCase{"ipv4_zero_first_byte_only", ipv4_address(0, 0, 0, 1), false},
                      AddressCase{"ipv6_loopback", ipv6_address({1}), true},
                      AddressCase{"ipv6_any", ipv6_address({}), true},
                      AddressCase{"ipv6_other",
                                  ipv6_address({0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
                                  false},
                      AddressCase{"ipv6_two", ipv6_address({2}), false}),
    testing::ParamLabel());

struct HolderCase {
    std::string label;
    std::vector<ListeningSocket> sockets;
    PortHolder holder;
};

class PortHolderAmong : public ::testing::TestWithParam<HolderCase> {};

constexpr std::uint16_t kPort = 18789;

TEST_P(PortHolderAmong, IsOursOnlyWhenEveryLoopbackListenerIs) {
    EXPECT_EQ(holder_among(GetParam().sockets, kPort), GetParam().holder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortHolderAmong,
    ::testing::Values(
        HolderCase{"nothing", {}, PortHolder::Nobody},
        HolderCase{"ours_on_ipv4", {{ipv4_address(127, 0, 0, 1), kPort, true}}, PortHolder::Us},
        HolderCase{"another_users_on_ipv4", {{ipv4_address(127, 0, 0, 1), kPort, false}}, PortHolder::Others},
        HolderCase{"another_users_on_any", {{ipv4_address(0, 0, 0, 0), kPort, false}}, PortHolder::Others},
        // Our gateway on ::1 does not make the IPv4 address, where the browser goes, ours.
        HolderCase{"ours_on_ipv6_another_users_on_ipv4",
                   {{ipv6_address({1}), kPort, true}, {ipv4_address(127, 0, 0, 1), kPort, false}},
                   PortHolder::Others},
        HolderCase{"ours_on_both",
                   {{ipv6_address({1}), kPort, true}, {ipv4_address(127, 0, 0, 1), kPort, true}},
                   PortHolder::Us},
        HolderCase{"another_users_on_another_port",
                   {{ipv4_address(127, 0, 0, 1), kPort + 1, false}},
                   PortHolder::Nobody},
        HolderCase{"another_users_on_a_lan_address_only",
                   {{ipv4_address(192, 168, 1, 5), kPort, false}, {ipv4_address(127, 0, 0, 1), kPort, true}},
                   PortHolder::Us}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
