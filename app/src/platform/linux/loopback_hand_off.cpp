#include "platform/linux/loopback_hand_off.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/secure_random.hpp"

namespace velmarinx {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A browser sends its request at once; a connection that has not within this long is dropped.
constexpr auto kHandOffRequestLimit = 10s;
// A browser's request head is a few hundred bytes; more is no browser's.
constexpr std::size_t kRequestHeadLimit = 8 * 1024;
// Browsers open a few connections ahead of need; more at once than this are refused, not kept.
constexpr std::size_t kConnectionLimit = 16;
// An answer is a few hundred bytes: a peer that does not take it within this long loses it.
constexpr timeval kSendLimit = {2, 0};

std::string errno_text(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

SocketEnd peer_end(const sockaddr_in& address) {
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &address.sin_addr.s_addr, 4);
    return SocketEnd{mapped_ipv4(bytes), ntohs(address.sin_port)};
}

std::string plain_answer(std::string_view status, std::string_view body) {
    return "HTTP/1.1 " + std::string(status) +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
}

std::string redirect_to(const std::string& location) {
    // The secret address must not be kept by the browser's cache nor sent on as a referrer.
    return "HTTP/1.1 302 Found\r\nLocation: " + location +
           "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nContent-Length: 0\r\n"
           "Connection: close\r\n\r\n";
}

void send_all(int fd, const std::string& bytes) {
    const int blocking = ::fcntl(fd, F_GETFL) & ~O_NONBLOCK;
    ::fcntl(fd, F_SETFL, blocking);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kSendLimit, sizeof kSendLimit);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Answers 403 to a connection that is not this user's, without waiting for its request. What it
// has sent so far (a request head at most) is read away first: closing a socket with unread bytes
// resets the connection, which may take the answer with it.
void turn_away(int fd) {
    send_all(fd, plain_answer("403 Forbidden", "This address is not yours to open.\n"));
    ::shutdown(fd, SHUT_WR);
    char discarded[2048];
    for (std::size_t read = 0; read <= kRequestHeadLimit;) {
        const ssize_t n = ::recv(fd, discarded, sizeof discarded, MSG_DONTWAIT);
        if (n <= 0) break;
        read += static_cast<std::size_t>(n);
    }
}

struct HandOffConnection {
    UniqueFd fd;
    std::string head;
    Clock::time_point deadline;
};

// "GET /path HTTP/1.1": the method and the target, or empty texts for anything else.
std::pair<std::string, std::string> request_line(const std::string& head) {
    const auto end = head.find_first_of("\r\n");
    const std::string line = head.substr(0, end);
    const auto first = line.find(' ');
    const auto second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    if (second == std::string::npos) return {};
    return {line.substr(0, first), line.substr(first + 1, second - first - 1)};
}

bool head_complete(const std::string& head) {
    return head.find("\r\n\r\n") != std::string::npos || head.find("\n\n") != std::string::npos;
}

int milliseconds_until(Clock::time_point when) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

}  // namespace

std::string location_header_value(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string value;
    for (unsigned char c : url) {
        const bool encoded = c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`';
        if (!encoded) {
            value += static_cast<char>(c);
            continue;
        }
        value += '%';
        value += kHex[c >> 4];
        value += kHex[c & 0xF];
    }
    return value;
}

Result<std::unique_ptr<LoopbackHandOff>> LoopbackHandOff::start(std::string target,
                                                                std::chrono::milliseconds lifetime,
                                                                PeerCheck peer_is_ours,
                                                                TargetCheck check_target) {
    std::array<std::uint8_t, 16> random{};
    if (auto filled = fill_secure_random(random); !filled) return Failure{filled.error()};
    std::string path;
    for (auto byte : random) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        path += hex;
    }

    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.valid()) return Failure{errno_text("cannot open a loopback socket")};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), 16) != 0 ||
        ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return Failure{errno_text("cannot listen on the loopback address")};
    int stop[2];
    if (::pipe2(stop, O_CLOEXEC | O_NONBLOCK) != 0) return Failure{errno_text("cannot make a pipe")};

    auto hand_off = std::make_unique<LoopbackHandOff>(Private{});
    hand_off->stop_reader_ = UniqueFd(stop[0]);
    hand_off->stop_writer_ = UniqueFd(stop[1]);
    hand_off->address_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/" + path;
    try {
        hand_off->thread_ = std::thread(&LoopbackHandOff::serve, hand_off.get(), std::move(listener),
                                        "/" + path, std::move(target), Clock::now() + lifetime,
                                        std::move(peer_is_ours), std::move(check_target));
    } catch (const std::system_error& error) {
        return Failure{std::string("cannot start the hand-off: ") + error.what()};
    }
    return hand_off;
}

LoopbackHandOff::~LoopbackHandOff() {
    if (!thread_.joinable()) return;
    const char byte = 0;
    (void)!::write(stop_writer_.get(), &byte, 1);
    thread_.join();
}

void LoopbackHandOff::wait() {
    std::unique_lock lock(mutex_);
    ended_signal_.wait(lock, [&] { return ended_; });
}

bool LoopbackHandOff::ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

void LoopbackHandOff::mark_ended() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    ended_signal_.notify_all();
}

void LoopbackHandOff::serve(UniqueFd listener, std::string path, std::string target, Clock::time_point until,
                            PeerCheck peer_is_ours, TargetCheck check_target) {
    std::vector<HandOffConnection> connections;
    bool fetched = false;
    while (!fetched && Clock::now() < until) {
        std::vector<pollfd> polled = {{stop_reader_.get(), POLLIN, 0}, {listener.get(), POLLIN, 0}};
        Clock::time_point wake = until;
        for (const auto& connection : connections) {
            polled.push_back({connection.fd.get(), POLLIN, 0});
            wake = std::min(wake, connection.deadline);
        }
        if (::poll(polled.data(), polled.size(), milliseconds_until(wake)) < 0 && errno != EINTR) break;
        if (polled[0].revents != 0) break;

        // Requests first: a connection is looked at only once the poll has said what it holds.
        std::vector<bool> done(connections.size(), false);
        for (std::size_t i = 0; i < connections.size() && !fetched; ++i) {
            HandOffConnection& connection = connections[i];
            if (polled[i + 2].revents == 0) {
                done[i] = Clock::now() >= connection.deadline;
                continue;
            }
            char piece[2048];
            ssize_t n = ::recv(connection.fd.get(), piece, sizeof piece, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) {
                done[i] = true;
                continue;
            }
            connection.head.append(piece, static_cast<std::size_t>(n));
            if (!head_complete(connection.head)) {
                if (connection.head.size() > kRequestHeadLimit) {
                    send_all(connection.fd.get(),
                             plain_answer("431 Request Header Fields Too Large", "Too large.\n"));
                    done[i] = true;
                }
                continue;
            }
            done[i] = true;
            const auto [method, request_target] = request_line(connection.head);
            if (request_target != path || (method != "GET" && method != "HEAD")) {
                send_all(connection.fd.get(), plain_answer("404 Not Found", "Not found.\n"));
                continue;
            }
            // Asked now, not when the browser was started: the port may have changed hands since.
            auto destination = check_target ? check_target(target) : Result<std::string>(target);
            send_all(connection.fd.get(), destination
                                              ? redirect_to(location_header_value(*destination))
                                              : plain_answer("409 Conflict", destination.error() + "\n"));
            fetched = true;
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            if (done[i]) continue;
            // Moving a connection onto itself would empty the head it has gathered so far.
            if (kept != i) connections[kept] = std::move(connections[i]);
            ++kept;
        }
        connections.resize(kept);

        if (fetched || polled[1].revents == 0) continue;
        for (;;) {
            sockaddr_in peer{};
            socklen_t length = sizeof peer;
            UniqueFd accepted(::accept4(listener.get(), reinterpret_cast<sockaddr*>(&peer), &length,
                                        SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!accepted.valid()) break;
            sockaddr_in us{};
            socklen_t us_length = sizeof us;
            if (::getsockname(accepted.get(), reinterpret_cast<sockaddr*>(&us), &us_length) != 0) continue;
            if (!peer_is_ours(peer_end(peer), peer_end(us))) {
                // Another user's program, which read the address from the browser's command line:
                // nothing here is for it, and it does not get to wait in one of this user's places.
                turn_away(accepted.get());
                continue;
            }
            if (connections.size() >= kConnectionLimit) continue;
            connections.push_back(HandOffConnection{
                std::move(accepted), {}, std::min(until, Clock::now() + kHandOffRequestLimit)});
        }
    }
    // The listener and every connection close here, before anyone is told it has ended.
    connections.clear();
    listener.reset();
    mark_ended();
}

}  // namespace velmarinx
