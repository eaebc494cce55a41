/*
 * Joins two sockets of this process into one loopback connection: listen, connect and accept all
 * run in turn on the calling thread. The listener lives only for that call and closes on return.
 * Each failure throws, and the sockets made so far close as their owners unwind.
 */
#include "testing/windows/socket_lifeline.hpp"

#include <stdexcept>
#include <string>

#include "platform/windows/wide_text.hpp"

namespace velmarinx::testing {
namespace {

// Never inheritable: a near end held by anyone else would keep the far end's reader alive after us.
UniqueSocket tcp_socket() {
    // Winsock starts on the first call and stays up until the process ends, since the sockets
    // handed out need it for as long as they live.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw std::runtime_error("WSAStartup failed");
    UniqueSocket made(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
    if (made.get() == INVALID_SOCKET)
        throw std::runtime_error("socket failed: " + windows::last_error_text());
    return made;
}

}  // namespace

SocketLifeline connected_lifeline() {
    UniqueSocket listener = tcp_socket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    // Port 0 lets the system pick a free port; getsockname writes the pick back into the address,
    // which connect then uses.
    if (bind(listener.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        listen(listener.get(), SOMAXCONN) != 0)
        throw std::runtime_error("cannot listen for a lifeline");
    SocketLifeline lifeline{tcp_socket(), UniqueSocket()};
    sockaddr_in near_end{};
    int near_size = sizeof near_end;
    // This returns before accept is called, because the listener's backlog completes the
    // connection.
    if (connect(lifeline.ours.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(lifeline.ours.get(), reinterpret_cast<sockaddr*>(&near_end), &near_size) != 0)
        throw std::runtime_error("cannot connect a lifeline");
    // Any local program may connect to the listener too: only our own connection is the lifeline.
    while (lifeline.theirs.get() == INVALID_SOCKET) {
        sockaddr_in peer{};
        int peer_size = sizeof peer;
        UniqueSocket accepted(accept(listener.get(), reinterpret_cast<sockaddr*>(&peer), &peer_size));
        if (accepted.get() == INVALID_SOCKET) throw std::runtime_error("cannot accept a lifeline");
        // Both ports are in network order, so they compare directly. With ours at 50001, a peer at
        // 50002 is closed as the loop goes round.
        if (peer.sin_port == near_end.sin_port) lifeline.theirs = std::move(accepted);
    }
    if (!SetHandleInformation(reinterpret_cast<HANDLE>(lifeline.theirs.get()), HANDLE_FLAG_INHERIT,
                              HANDLE_FLAG_INHERIT))
        throw std::runtime_error("cannot make a lifeline inheritable: " + windows::last_error_text());
    return lifeline;
}

}  // namespace velmarinx::testing
