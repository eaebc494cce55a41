/*
 * Stands in for a server that another local user has put on a port. The constructor forks a child
 * that serves a fixed page, waits until the port listens, then chooses the socket table that
 * ports() hands out: the system's when running as root, otherwise one written into the given
 * folder. The destructor kills and reaps the child.
 */
#include "testing/linux/other_users_listener.hpp"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/linux/proc_net_tcp.hpp"
#include "testing/linux/end_with_parent.hpp"
#include "testing/linux/fake_velmarin.hpp"
#include "testing/linux/gateway_fixture.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx::testing {
namespace {

// Content-Length must match the body, which is 42 bytes long; change both together.
constexpr char kAnswer[] =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 42\r\nConnection: close\r\n\r\n"
    "<script>/* reads location.hash */</script>";

// Runs in the forked child: system calls alone, as the parent has other threads.
[[noreturn]] void serve(std::uint16_t port, bool as_other_user) {
    // Whatever the test process had open (the pipes of other children) is not held here.
    ::close_range(3, ~0U, 0);
    // The group goes first: once the user id is given up, the process no longer has the right to
    // change its group.
    if (as_other_user && (::setgid(kOtherUid) != 0 || ::setuid(kOtherUid) != 0)) ::_exit(2);
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0)
        ::_exit(3);
    // Connections are served one at a time, with a single read each, whatever was asked. The loop
    // has no end of its own; the process is ended by a signal.
    for (;;) {
        int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0) continue;
        char request[4096];
        (void)::read(connection, request, sizeof request);
        (void)::write(connection, kAnswer, sizeof kAnswer - 1);
        ::close(connection);
    }
}

// A /proc/net/tcp-style table naming nobody as the owner of a listener on 127.0.0.1:`port`.
std::shared_ptr<const PortOwnership> table_naming_nobody(std::uint16_t port,
                                                         const std::filesystem::path& folder) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "   0: 0100007F:%04X 00000000:0000 0A 00000000:00000000 00:00000000 00000000 %5u        0 "
                  "424242 1 0000000000000000 100 0 0 10 0\n",
                  port, static_cast<unsigned>(kOtherUid));
    const std::string heading =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
    write_file(folder / "tcp", heading + line);
    // The IPv6 table has its heading and no rows, so the listener appears in the IPv4 one alone.
    write_file(folder / "tcp6", heading);
    return std::make_shared<ProcNetPortOwnership>(folder / "tcp", folder / "tcp6", ::geteuid());
}

}  // namespace

OtherUsersListener::OtherUsersListener(std::uint16_t port, const std::filesystem::path& folder)
    : real_(::geteuid() == 0) {
    // Read before the fork, because getpid() in the child would give the child's own id.
    const pid_t test_process = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork the other user's listener");
    if (pid_ == 0) {
        end_with_parent(test_process);
        serve(port, real_);
    }
    if (!eventually([&] { return port_listening(port); }))
        throw std::runtime_error("the other user's listener did not come up");
    ports_ = real_ ? make_system_port_ownership() : table_naming_nobody(port, folder);
}

OtherUsersListener::~OtherUsersListener() {
    // kill() takes 0 or -1 as a whole group of processes, so such a value must never reach it.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // A signal can interrupt the wait; it is repeated so that no zombie is left.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace velmarinx::testing
