#include "platform/linux/proc_net_tcp.hpp"

#include <unistd.h>

#include <bit>
#include <charconv>
#include <optional>
#include <sstream>
#include <string>

#include "platform/files.hpp"

namespace velmarinx {
namespace {

// The state column's values for a listening socket (TCP_LISTEN) and for a closed connection's
// remains (TCP_TIME_WAIT, owned by no one: its uid column reads 0).
constexpr std::string_view kListening = "0A";
constexpr std::string_view kTimeWait = "06";

template <class Number>
std::optional<Number> hex_number(std::string_view text) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The kernel prints an address as 32-bit words, each as the number it holds in memory: on a
// little-endian machine the bytes of each word come out reversed.
std::optional<std::array<std::uint8_t, 16>> address_from(std::string_view hex, bool ipv6) {
    const std::size_t words = ipv6 ? 4 : 1;
    if (hex.size() != words * 8) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t word = 0; word < words; ++word) {
        auto value = hex_number<std::uint32_t>(hex.substr(word * 8, 8));
        if (!value) return std::nullopt;
        std::uint32_t in_memory = *value;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t shift = std::endian::native == std::endian::little ? 8 * i : 8 * (3 - i);
            bytes[word * 4 + i] = static_cast<std::uint8_t>(in_memory >> shift);
        }
    }
    if (ipv6) return bytes;
    return mapped_ipv4({bytes[0], bytes[1], bytes[2], bytes[3]});
}

// One line of a table, its fields parsed.
struct TableRow {
    SocketEnd local;
    SocketEnd remote;
    std::string state;
    uid_t uid{};
};

std::optional<SocketEnd> socket_end_from(std::string_view text, bool ipv6) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto address = address_from(text.substr(0, colon), ipv6);
    auto port = hex_number<std::uint16_t>(text.substr(colon + 1));
    if (!address || !port) return std::nullopt;
    return SocketEnd{*address, *port};
}

std::optional<TableRow> row_in(const std::string& line, bool ipv6) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
        return std::nullopt;
    auto local_end = socket_end_from(local, ipv6);
    auto remote_end = socket_end_from(remote, ipv6);
    uid_t owner{};
    auto [end, error] = std::from_chars(uid.data(), uid.data() + uid.size(), owner);
    if (!local_end || !remote_end || error != std::errc() || end != uid.data() + uid.size())
        return std::nullopt;
    return TableRow{*local_end, *remote_end, state, owner};
}

// Each row of a table that parses, the heading skipped.
template <class Visit>
void for_each_row(std::string_view table, bool ipv6, Visit visit) {
    std::istringstream lines{std::string(table)};
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line))
        if (auto row = row_in(line, ipv6)) visit(*row);
}

}  // namespace

std::vector<ListeningSocket> listening_sockets_in(std::string_view table, bool ipv6, uid_t our_uid) {
    std::vector<ListeningSocket> sockets;
    for_each_row(table, ipv6, [&](const TableRow& row) {
        if (row.state == kListening)
            sockets.push_back(ListeningSocket{row.local.address, row.local.port, row.uid == our_uid});
    });
    return sockets;
}

std::optional<uid_t> connection_owner_in(std::string_view table, bool ipv6, const SocketEnd& local,
                                         const SocketEnd& remote) {
    std::optional<uid_t> owner;
    for_each_row(table, ipv6, [&](const TableRow& row) {
        if (row.state != kTimeWait && row.state != kListening && row.local == local && row.remote == remote)
            owner = row.uid;
    });
    return owner;
}

bool loopback_peer_is_ours(const SocketEnd& peer, const SocketEnd& us) {
    return loopback_peer_is_ours_in("/proc/net/tcp", "/proc/net/tcp6", ::geteuid(), peer, us);
}

bool loopback_peer_is_ours_in(const std::filesystem::path& tcp, const std::filesystem::path& tcp6,
                              uid_t our_uid, const SocketEnd& peer, const SocketEnd& us) {
    // An IPv4 connection may stand in either table: in tcp6 when the peer's socket is an IPv6
    // one speaking IPv4.
    for (const auto& [file, ipv6] : {std::pair{&tcp, false}, std::pair{&tcp6, true}}) {
        auto table = read_whole_file(*file);
        if (!table) continue;
        if (auto owner = connection_owner_in(*table, ipv6, peer, us)) return *owner == our_uid;
    }
    return false;
}

ProcNetPortOwnership::ProcNetPortOwnership()
    : ProcNetPortOwnership("/proc/net/tcp", "/proc/net/tcp6", ::geteuid()) {}

ProcNetPortOwnership::ProcNetPortOwnership(std::filesystem::path tcp, std::filesystem::path tcp6,
                                           uid_t our_uid)
    : tcp_(std::move(tcp)), tcp6_(std::move(tcp6)), our_uid_(our_uid) {}

PortHolder ProcNetPortOwnership::holder(std::uint16_t port) const {
    auto ipv4 = read_whole_file(tcp_);
    // Without the IPv4 table nothing can be told; a system without IPv6 has no second table.
    if (!ipv4) return PortHolder::Others;
    std::vector<ListeningSocket> sockets = listening_sockets_in(*ipv4, false, our_uid_);
    if (auto ipv6 = read_whole_file(tcp6_)) {
        auto more = listening_sockets_in(*ipv6, true, our_uid_);
        sockets.insert(sockets.end(), more.begin(), more.end());
    }
    return holder_among(sockets, port);
}

std::shared_ptr<const PortOwnership> make_system_port_ownership() {
    return std::make_shared<ProcNetPortOwnership>();
}

}  // namespace velmarinx
