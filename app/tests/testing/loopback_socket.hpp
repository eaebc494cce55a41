#pragma once

#include <cstdint>

namespace velmarinx::testing {

// A TCP socket bound to a free port on 127.0.0.1, closed when this object ends. Bound alone it
// holds the port; after listen() the system completes every TCP handshake to it, but nothing is
// ever accepted or answered.
class LoopbackSocket {
  public:
    LoopbackSocket();
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int port() const { return port_; }
    void listen();

  private:
    // A SOCKET (a pointer-sized number) on Windows, a descriptor elsewhere: both fit.
    std::uintptr_t socket_ = 0;
    int port_ = 0;
};

// A loopback port that refuses connections (bound once, then closed).
int closed_port();

}  // namespace velmarinx::testing
