#pragma once

// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <utility>

namespace velmarinx::testing {

// A socket of ours, closed when dropped.
class UniqueSocket {
  public:
    explicit UniqueSocket(SOCKET socket = INVALID_SOCKET) : socket_(socket) {}
    UniqueSocket(UniqueSocket&& other) noexcept : socket_(other.release()) {}
    UniqueSocket& operator=(UniqueSocket&& other) noexcept {
        if (this != &other) {
            reset();
            socket_ = other.release();
        }
        return *this;
    }
    UniqueSocket(const UniqueSocket&) = delete;
    UniqueSocket& operator=(const UniqueSocket&) = delete;
    ~UniqueSocket() { reset(); }

    SOCKET get() const { return socket_; }
    SOCKET release() { return std::exchange(socket_, INVALID_SOCKET); }
    void reset() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }

  private:
    SOCKET socket_;
};

// The two ends of a loopback TCP connection, for a Unix program Wine starts: it reads `theirs`,
// handed to it as its standard input, and sees the end of it once `ours` closes, as it does when
// this process ends, however it ends. Wine passes a socket on to such a program as a descriptor,
// where it passes an anonymous pipe as the null device.
struct SocketLifeline {
    UniqueSocket ours;    // inherited by nothing this process starts
    UniqueSocket theirs;  // inheritable, for CreateProcessW's standard handles
};

SocketLifeline connected_lifeline();

}  // namespace velmarinx::testing
