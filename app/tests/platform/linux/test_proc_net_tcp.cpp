/*
 * Checks how the Linux TCP socket tables are read to find out who holds a listening port and who
 * owns the far end of a loopback connection. Some tests build table text by hand and pass it to
 * listening_sockets_in or connection_owner_in, so the user ids and odd rows are fixed in advance.
 * Others open real sockets and ask ProcNetPortOwnership or loopback_peer_is_ours, which must then
 * agree with what the kernel reports. Addresses are compared in 16-byte form, with IPv4 ones
 * mapped into IPv6. Checks that need a socket of another user run only as root and are skipped
 * otherwise.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/linux/proc_net_tcp.hpp"
#include "platform/linux/unique_fd.hpp"
#include "testing/linux/fake_velmarin.hpp"
#include "testing/linux/other_users_listener.hpp"
#include "testing/loopback_socket.hpp"
#include "testing/param_label.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

const std::string kHeading =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// Only the local address, the state and the uid vary; the remote end stays zero, as for a socket
// that listens.
std::string row(const std::string& local, const std::string& state, unsigned uid) {
    return "   0: " + local + " 00000000:0000 " + state + " 00000000:00000000 00:00000000 00000000 " +
           std::to_string(uid) + "        0 31337 1 0000000000000000 100 0 0 10 0\n";
}

// Differs from row in the remote address, which has 32 hex digits here, the width of an address in
// the IPv6 table.
std::string row6(const std::string& local, const std::string& state, unsigned uid) {
    return "   0: " + local + " 00000000000000000000000000000000:0000 " + state +
           " 00000000:00000000 00:00000000 00000000 " + std::to_string(uid) +
           "        0 31337 1 0000000000000000\n";
}

struct TableCase {
    std::string label;
    std::string table;
    bool ipv6;
    // "a.b.c.d:port ours" or "ipv6-bytes-hex:port ours" per listener, in order.
    std::vector<std::string> listeners;
};

std::string describe_socket(const ListeningSocket& socket) {
    std::string text;
    // Two hex digits and the terminating NUL that snprintf writes.
    char byte[3];
    for (auto b : socket.address) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        text += byte;
    }
    return text + ":" + std::to_string(socket.port) + (socket.ours ? " ours" : " other");
}

class ProcNetTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(ProcNetTable, GivesTheListenersWithTheirOwners) {
    std::vector<std::string> seen;
    // 1000 is passed as our own uid, so rows with that uid must come out as "ours" and those with
    // 0, 7 or 65534 as "other".
    for (const auto& socket : listening_sockets_in(GetParam().table, GetParam().ipv6, 1000))
        seen.push_back(describe_socket(socket));
    EXPECT_EQ(seen, GetParam().listeners);
}

const std::string kMapped127 = "00000000000000000000ffff7f000001";

// The table prints each 32-bit word of an address as a little-endian machine holds it, so the
// bytes within a word appear reversed: 0100007F is 7f 00 00 01. An IPv6 address is four such
// words, which is why ::1 ends in 01000000 and the mapped prefix reads FFFF0000. Ports are plain
// hex: 4965 is 18789 and 0050 is 80. State 0A marks a listener; rows in state 01 or 06 must give
// nothing. A malformed row is dropped without losing the valid row after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcNetTable,
    ::testing::Values(TableCase{"ipv4_listener_of_ours",
                                kHeading + row("0100007F:4965", "0A", 1000),
                                false,
                                {kMapped127 + ":18789 ours"}},
                      TableCase{"ipv4_listener_of_nobody",
                                kHeading + row("0100007F:4965", "0A", 65534),
                                false,
                                {kMapped127 + ":18789 other"}},
                      TableCase{"ipv4_any_address",
                                kHeading + row("00000000:0050", "0A", 0),
                                false,
                                {"00000000000000000000ffff00000000:80 other"}},
                      TableCase{
                          "connections_are_no_listeners",
                          kHeading + row("0100007F:4965", "01", 65534) + row("0100007F:4965", "06", 65534),
                          false,
                          {}},
                      TableCase{"ipv6_loopback",
                                kHeading + row6("00000000000000000000000001000000:4965", "0A", 1000),
                                true,
                                {"00000000000000000000000000000001:18789 ours"}},
                      TableCase{"ipv6_mapped_ipv4",
                                kHeading + row6("0000000000000000FFFF00000100007F:4965", "0A", 7),
                                true,
                                {kMapped127 + ":18789 other"}},
                      TableCase{"broken_lines_are_skipped",
                                kHeading + "   0: nonsense\n" + row("0100007F:ZZZZ", "0A", 1) +
                                    row("0100007F:4965", "0A", 1000),
                                false,
                                {kMapped127 + ":18789 ours"}},
                      TableCase{"an_ipv6_address_in_the_ipv4_table_is_skipped",
                                kHeading + row("00000000000000000000000001000000:4965", "0A", 1000),
                                false,
                                {}}),
    testing::ParamLabel());

// The system's own tables, with real listeners.
TEST(ProcNetPortOwnership, SeesNobodyOnAClosedPortAndUsOnOurListener) {
    // The same object is asked before and after the listener opens, so an answer kept from the
    // first reading would fail the second check.
    ProcNetPortOwnership table;
    const auto closed = static_cast<std::uint16_t>(testing::closed_port());
    EXPECT_EQ(table.holder(closed), PortHolder::Nobody);

    testing::LoopbackSocket ours;
    ours.listen();
    EXPECT_EQ(table.holder(static_cast<std::uint16_t>(ours.port())), PortHolder::Us);
}

TEST(ProcNetPortOwnership, SeesUsOnOurIpv6Listener) {
    int socket = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (socket < 0) GTEST_SKIP() << "no IPv6 here";
    sockaddr_in6 address{};
    // The port stays zero, which lets the kernel choose a free one at bind.
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket, 1) != 0) {
        ::close(socket);
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    // Asks which port the kernel chose; it comes back in network byte order.
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    const std::uint16_t port = ntohs(address.sin6_port);
    EXPECT_EQ(ProcNetPortOwnership().holder(port), PortHolder::Us);
    ::close(socket);
}

TEST(ProcNetPortOwnership, SeesAnotherUsersListenerAsOthers) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run a listener as another user";
    testing::TempDir root;
    const std::uint16_t port = testing::free_gateway_port();
    testing::OtherUsersListener other(port, root.path());
    // Without a real listener under the other uid, the answer below would prove nothing.
    ASSERT_TRUE(other.real());
    EXPECT_EQ(ProcNetPortOwnership().holder(port), PortHolder::Others);
}

// Unlike row, this takes both ends, because a connection is identified by its local and remote
// address together.
std::string connection_row(const std::string& local, const std::string& remote, const std::string& state,
                           unsigned uid) {
    return "   1: " + local + " " + remote + " " + state + " 00000000:00000000 00:00000000 00000000 " +
           std::to_string(uid) + "        0 4242 1 0000000000000000 20 4 30 10 -1\n";
}

// The port is in host byte order and the address in mapped form, so the same value can be looked
// up in the IPv4 and the IPv6 table.
SocketEnd loopback_end(std::uint16_t port) {
    return {mapped_ipv4({127, 0, 0, 1}), port};
}

// The owner of a connection is that of the socket whose own end is the peer's: our own accepted
// end of it (the same two ends the other way round) and a closed one's remains say nothing.
TEST(ConnectionOwner, IsThatOfTheSocketWithThesePreciseEnds) {
    const SocketEnd peer = loopback_end(0xC350);  // 50000
    const SocketEnd us = loopback_end(0x4965);    // 18789
    const std::string ours_accepted = connection_row("0100007F:4965", "0100007F:C350", "01", 1000);
    // Each case holds a label, the table, whether it is the IPv6 one, and the expected owner, with
    // nullopt where no row fits. In "peer of nobody" our accepted end comes first with uid 1000,
    // so taking the first row that mentions both ends would give 1000 instead of 65534.
    const std::vector<std::tuple<std::string, std::string, bool, std::optional<uid_t>>> cases = {
        {"peer of nobody",
         kHeading + ours_accepted + connection_row("0100007F:C350", "0100007F:4965", "01", 65534), false,
         65534},
        {"peer of ours",
         kHeading + connection_row("0100007F:C350", "0100007F:4965", "01", 1000) + ours_accepted, false,
         1000},
        {"only our accepted end", kHeading + ours_accepted, false, std::nullopt},
        {"a closed connection's remains",
         kHeading + connection_row("0100007F:C350", "0100007F:4965", "06", 0), false, std::nullopt},
        {"the same port toward another",
         kHeading + connection_row("0100007F:C350", "0100007F:0050", "01", 1000), false, std::nullopt},
        {"an IPv6 socket speaking IPv4",
         kHeading + connection_row("0000000000000000FFFF00000100007F:C350",
                                   "0000000000000000FFFF00000100007F:4965", "01", 7),
         true, 7},
    };
    for (const auto& [label, table, ipv6, owner] : cases)
        EXPECT_EQ(connection_owner_in(table, ipv6, peer, us), owner) << label;
}

// Real connections to a listener of ours: one this process makes, and, run as root, one a process
// of uid nobody makes.
TEST(ConnectionOwner, TellsThisUsersPeerFromAnotherUsers) {
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    // Replaces the zero port in address with the one the kernel chose; the connects and the lambda
    // below rely on it.
    ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);

    // Accepts one connection; whether its far end is ours.
    const auto accepted_peer_is_ours = [&] {
        sockaddr_in peer{};
        socklen_t peer_length = sizeof peer;
        // Waits until a connection arrives, which also synchronises with the forked child below.
        // The descriptor stays open until the lookup in the return statement is done.
        UniqueFd connection(::accept(listener.get(), reinterpret_cast<sockaddr*>(&peer), &peer_length));
        return loopback_peer_is_ours(loopback_end(ntohs(peer.sin_port)),
                                     loopback_end(ntohs(address.sin_port)));
    };

    UniqueFd mine(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Succeeds before accept is called, since the kernel completes the handshake for a listening
    // socket's backlog. One thread can therefore play both sides.
    ASSERT_EQ(::connect(mine.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_TRUE(accepted_peer_is_ours());

    if (::geteuid() != 0) GTEST_SKIP() << "only root can connect as another user";
    pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // The group has to change first: once the process has given up root it may no longer set
        // its group. The child leaves through _exit so that it never runs the test program's own
        // exit handlers.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        // Opened after the change of user, because a socket is listed under the uid that created
        // it. The child then pauses, which keeps the connection established while the parent looks
        // it up.
        int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
        ::pause();
        ::_exit(0);
    }
    EXPECT_FALSE(accepted_peer_is_ours());
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

TEST(ProcNetPortOwnership, CountsAnUnreadableTableAsOthers) {
    testing::TempDir root;
    // Neither table exists, so nothing is known about the port. The answer must be Others, as
    // Nobody would claim that the port is free.
    ProcNetPortOwnership table(root / "missing", root / "missing6", ::geteuid());
    EXPECT_EQ(table.holder(18789), PortHolder::Others);
}

}  // namespace
}  // namespace velmarinx
