#include "testing/loopback_socket.hpp"

// Both systems speak BSD sockets; only the names of a few calls and types differ.
#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <stdexcept>

namespace velmarinx::testing {
namespace {

#ifdef _WIN32
using NativeSocket = SOCKET;
using AddressSize = int;
const NativeSocket kNoSocket = INVALID_SOCKET;

NativeSocket open_socket() {
    // Winsock refuses socket calls until the process has called WSAStartup; calling it again for a
    // later socket does no harm.
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    return socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}

void close_socket(NativeSocket socket) {
    closesocket(socket);
}
#else
using NativeSocket = int;
using AddressSize = socklen_t;
const NativeSocket kNoSocket = -1;

NativeSocket open_socket() {
    // SOCK_CLOEXEC keeps the descriptor out of programs a test starts, which would otherwise hold
    // the port after this object closed it.
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

void close_socket(NativeSocket socket) {
    close(socket);
}
#endif

NativeSocket native(std::uintptr_t socket) {
    return static_cast<NativeSocket>(socket);
}

}  // namespace

LoopbackSocket::LoopbackSocket() {
    const NativeSocket opened = open_socket();
    if (opened == kNoSocket) throw std::runtime_error("socket failed");
    socket_ = static_cast<std::uintptr_t>(opened);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    AddressSize size = sizeof address;
    if (bind(opened, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(opened, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // No destructor runs for a constructor that throws, so the socket has to be closed here.
        close_socket(opened);
        throw std::runtime_error("bind failed");
    }
    port_ = ntohs(address.sin_port);
}

LoopbackSocket::~LoopbackSocket() {
    close_socket(native(socket_));
}

void LoopbackSocket::listen() {
    if (::listen(native(socket_), 16) != 0) throw std::runtime_error("listen failed");
}

int closed_port() {
    // The temporary is destroyed as the function returns, after its port number has been copied
    // out.
    return LoopbackSocket().port();
}

}  // namespace velmarinx::testing
