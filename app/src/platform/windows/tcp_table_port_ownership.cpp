#include "platform/windows/tcp_table_port_ownership.hpp"

// windows.h first: the network headers below build on its declarations.
// clang-format off
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/windows/unique_handle.hpp"

namespace velmarinx {
namespace {

// The table's port fields hold the port in network order in their low 16 bits.
std::uint16_t port_of(DWORD field) {
    return static_cast<std::uint16_t>(((field & 0xFF) << 8) | ((field >> 8) & 0xFF));
}

// The listener table of one family, asked until the buffer is large enough (it may grow between
// two calls); none when it cannot be had.
std::optional<std::vector<std::uint8_t>> listener_table(ULONG family) {
    std::vector<std::uint8_t> buffer;
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = static_cast<DWORD>(buffer.size());
        DWORD result = GetExtendedTcpTable(buffer.empty() ? nullptr : buffer.data(), &size, FALSE, family,
                                           TCP_TABLE_OWNER_PID_LISTENER, 0);
        if (result == NO_ERROR) return buffer;
        if (result != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
        buffer.assign(size, 0);
    }
    return std::nullopt;
}

// The user SID in a process's token, as bytes; none when it cannot be read.
std::optional<std::vector<std::uint8_t>> user_sid_of(HANDLE process) {
    HANDLE raw_token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &raw_token)) return std::nullopt;
    windows::UniqueHandle token(raw_token);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return std::nullopt;
    std::vector<std::uint8_t> user(size);
    if (!GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) return std::nullopt;
    PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    if (!IsValidSid(sid)) return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(sid);
    return std::vector<std::uint8_t>(bytes, bytes + GetLengthSid(sid));
}

class OwnerCheck {
  public:
    OwnerCheck() : own_pid_(GetCurrentProcessId()), own_sid_(user_sid_of(GetCurrentProcess())) {}

    bool ours(DWORD pid) const {
        if (pid == own_pid_) return true;
        if (!own_sid_ || pid == 0) return false;
        windows::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        if (!process.valid()) return false;
        auto sid = user_sid_of(process.get());
        return sid && *sid == *own_sid_;
    }

  private:
    DWORD own_pid_;
    std::optional<std::vector<std::uint8_t>> own_sid_;
};

template <class Table, class Row>
const Row* rows_of(const std::vector<std::uint8_t>& buffer, DWORD& count) {
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    count = table->dwNumEntries;
    return table->table;
}

}  // namespace

PortHolder TcpTablePortOwnership::holder(std::uint16_t port) const {
    auto ipv4 = listener_table(AF_INET);
    if (!ipv4) return PortHolder::Others;
    const OwnerCheck owner;
    std::vector<ListeningSocket> sockets;

    DWORD count = 0;
    const auto* rows4 = rows_of<MIB_TCPTABLE_OWNER_PID, MIB_TCPROW_OWNER_PID>(*ipv4, count);
    for (DWORD i = 0; i < count; ++i) {
        if (port_of(rows4[i].dwLocalPort) != port) continue;
        std::array<std::uint8_t, 4> address{};
        std::memcpy(address.data(), &rows4[i].dwLocalAddr, address.size());
        sockets.push_back({mapped_ipv4(address), port, owner.ours(rows4[i].dwOwningPid)});
    }
    // A system without IPv6 has no such table.
    if (auto ipv6 = listener_table(AF_INET6)) {
        const auto* rows6 = rows_of<MIB_TCP6TABLE_OWNER_PID, MIB_TCP6ROW_OWNER_PID>(*ipv6, count);
        for (DWORD i = 0; i < count; ++i) {
            if (port_of(rows6[i].dwLocalPort) != port) continue;
            ListeningSocket socket{{}, port, owner.ours(rows6[i].dwOwningPid)};
            std::copy(std::begin(rows6[i].ucLocalAddr), std::end(rows6[i].ucLocalAddr),
                      socket.address.begin());
            sockets.push_back(socket);
        }
    }
    return holder_among(sockets, port);
}

std::shared_ptr<const PortOwnership> make_system_port_ownership() {
    return std::make_shared<TcpTablePortOwnership>();
}

}  // namespace velmarinx
