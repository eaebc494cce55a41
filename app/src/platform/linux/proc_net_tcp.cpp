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

// The state column's value for a listening socket (TCP_LISTEN).
constexpr std::string_view kListening = "0A";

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

std::optional<ListeningSocket> socket_in(const std::string& line, bool ipv6, uid_t our_uid) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
        return std::nullopt;
    if (state != kListening) return std::nullopt;
    const auto colon = local.find(':');
    if (colon == std::string::npos) return std::nullopt;
    auto address = address_from(std::string_view(local).substr(0, colon), ipv6);
    auto port = hex_number<std::uint16_t>(std::string_view(local).substr(colon + 1));
    uid_t owner{};
    auto [end, error] = std::from_chars(uid.data(), uid.data() + uid.size(), owner);
    if (!address || !port || error != std::errc() || end != uid.data() + uid.size()) return std::nullopt;
    return ListeningSocket{*address, *port, owner == our_uid};
}

}  // namespace

std::vector<ListeningSocket> listening_sockets_in(std::string_view table, bool ipv6, uid_t our_uid) {
    std::vector<ListeningSocket> sockets;
    std::istringstream lines{std::string(table)};
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line))
        if (auto socket = socket_in(line, ipv6, our_uid)) sockets.push_back(*socket);
    return sockets;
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
