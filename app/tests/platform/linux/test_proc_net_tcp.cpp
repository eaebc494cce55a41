#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/linux/proc_net_tcp.hpp"
#include "testing/linux/fake_velmarin.hpp"
#include "testing/linux/other_users_listener.hpp"
#include "testing/loopback_socket.hpp"
#include "testing/param_label.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

const std::string kHeading =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

std::string row(const std::string& local, const std::string& state, unsigned uid) {
    return "   0: " + local + " 00000000:0000 " + state + " 00000000:00000000 00:00000000 00000000 " +
           std::to_string(uid) + "        0 31337 1 0000000000000000 100 0 0 10 0\n";
}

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
    for (const auto& socket : listening_sockets_in(GetParam().table, GetParam().ipv6, 1000))
        seen.push_back(describe_socket(socket));
    EXPECT_EQ(seen, GetParam().listeners);
}

const std::string kMapped127 = "00000000000000000000ffff7f000001";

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
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket, 1) != 0) {
        ::close(socket);
        GTEST_SKIP() << "no IPv6 loopback here";
    }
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
    ASSERT_TRUE(other.real());
    EXPECT_EQ(ProcNetPortOwnership().holder(port), PortHolder::Others);
}

TEST(ProcNetPortOwnership, CountsAnUnreadableTableAsOthers) {
    testing::TempDir root;
    ProcNetPortOwnership table(root / "missing", root / "missing6", ::geteuid());
    EXPECT_EQ(table.holder(18789), PortHolder::Others);
}

}  // namespace
}  // namespace velmarinx
