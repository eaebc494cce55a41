#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/loopback_hand_off.hpp"
#include "platform/linux/proc_net_tcp.hpp"
#include "platform/linux/unique_fd.hpp"
#include "platform/linux/xdg_open_browser.hpp"
#include "support/text.hpp"
#include "testing/eventually.hpp"
#include "testing/fixed_ports.hpp"
#include "testing/linux/gateway_fixture.hpp"
#include "testing/linux/other_users_listener.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/result_text.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::TempDir;

// "http://127.0.0.1:PORT/PATH" taken apart.
std::pair<std::uint16_t, std::string> port_and_path(const std::string& address) {
    const std::string prefix = "http://127.0.0.1:";
    EXPECT_TRUE(address.starts_with(prefix)) << address;
    const auto slash = address.find('/', prefix.size());
    return {static_cast<std::uint16_t>(std::stoi(address.substr(prefix.size(), slash - prefix.size()))),
            address.substr(slash)};
}

// A client socket of the test's, bound before it connects, so that a socket table can name its
// end first.
class Client {
  public:
    Client() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot bind a client socket";
        port_ = ntohs(address.sin_port);
    }
    std::uint16_t port() const { return port_; }
    bool connect_to(std::uint16_t port) {
        sockaddr_in address = loopback(port);
        return ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    void send(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::write(fd_.get(), bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }
    // Everything the other end sends until it closes.
    std::string answer() {
        std::string answer;
        char piece[4096];
        for (ssize_t n; (n = ::read(fd_.get(), piece, sizeof piece)) > 0;)
            answer.append(piece, n);
        return answer;
    }

  private:
    static sockaddr_in loopback(std::uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    UniqueFd fd_;
    std::uint16_t port_ = 0;
};

// One request as a browser sends it; the whole answer, or "refused" when nothing listens.
std::string fetch(std::uint16_t port, const std::string& target, const std::string& method = "GET") {
    Client client;
    if (!client.connect_to(port)) return "refused";
    client.send(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return client.answer();
}

// A request head for `target` of exactly `size` bytes, a cookie making up the length, as a browser
// sends the cookies other local programs have set for 127.0.0.1.
std::string request_head(const std::string& target, std::size_t size, bool ended = true) {
    const std::string start = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: c=";
    const std::string end = ended ? "\r\n\r\n" : "\r\n";
    return start + std::string(size - start.size() - end.size(), 'c') + end;
}

// A line of a /proc/net/tcp table for a socket on 127.0.0.1:`local` whose other end is
// 127.0.0.1:`remote` ("0A", listening, when `remote` is 0).
std::string socket_table_row(std::uint16_t local, std::uint16_t remote, uid_t owner) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "   0: 0100007F:%04X %s:%04X %s 00000000:00000000 00:00000000 00000000 %5u        0 "
                  "424242 1 0000000000000000 100 0 0 10 0\n",
                  local, remote == 0 ? "00000000" : "0100007F", remote, remote == 0 ? "0A" : "01",
                  static_cast<unsigned>(owner));
    return line;
}

// A /proc/net/tcp and an empty tcp6 in a folder of the test's, which it rewrites as it goes.
class FakeSocketTables {
  public:
    explicit FakeSocketTables(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        write("", tcp6());
        write("", tcp());
    }
    std::filesystem::path tcp() const { return folder_ / "tcp"; }
    std::filesystem::path tcp6() const { return folder_ / "tcp6"; }
    // Replaced whole, so that a reader never sees half of it.
    void set(const std::string& rows) { write(rows_ = rows, tcp()); }
    void add(const std::string& row) { write(rows_ += row, tcp()); }

  private:
    void write(const std::string& rows, const std::filesystem::path& file) {
        const std::string heading =
            "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
            "inode\n";
        testing::write_file(folder_ / "next", heading + rows);
        std::filesystem::rename(folder_ / "next", file);
    }
    std::filesystem::path folder_;
    std::string rows_;
};

// The bytes the hand-off's end of the connection from 127.0.0.1:`client` holds unread, from the
// system's own table; none while the table shows no such connection.
std::optional<unsigned long> unread_by_hand_off(std::uint16_t hand_off, std::uint16_t client) {
    char local[32], remote[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", hand_off);
    std::snprintf(remote, sizeof remote, "0100007F:%04X", client);
    for (const auto& line : split(read_file("/proc/net/tcp"), '\n')) {
        std::istringstream fields(line);
        std::string slot, own, other, state, queues;
        if (!(fields >> slot >> own >> other >> state >> queues) || own != local || other != remote) continue;
        return std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return std::nullopt;
}

// A stand-in for the system's opener in a folder of its own, which only the PATH names.
class XdgOpen : public ::testing::Test {
  protected:
    TempDir root;
    std::filesystem::path tools = root / "tools";
    std::shared_ptr<Environment> environment =
        testing::sandbox_environment(root.path(), tools.string() + ":/usr/bin:/bin");

    // Who holds the port of the address handed over, when its hand-off is fetched.
    std::shared_ptr<const PortOwnership> ours_on_every_port =
        std::make_shared<testing::FixedPorts>(PortHolder::Us);

    // An opener that copies its arguments into `record`.
    std::filesystem::path recording_opener() {
        auto record = root / "xdg-open.record";
        testing::write_tool(tools, "xdg-open",
                            "printf '%s\\n' \"$@\" > '" + record.string() + ".tmp'\nmv '" + record.string() +
                                ".tmp' '" + record.string() + "'\n");
        return record;
    }
    // The one argument the opener was given.
    std::string handed_over(const std::filesystem::path& record) {
        EXPECT_TRUE(testing::eventually([&] { return std::filesystem::exists(record); }));
        auto lines = split(read_file(record), '\n');
        return lines.empty() ? std::string() : lines.front();
    }
};

TEST_F(XdgOpen, GetsTheAddressAsOneArgumentAndIsReaped) {
    auto record = root / "xdg-open.args";
    testing::write_tool(tools, "xdg-open",
                        R"(for a in "$@"; do printf '%s\n' "$a"; done > ')" + record.string() +
                            ".tmp'\nmv '" + record.string() + ".tmp' '" + record.string() +
                            "'\necho $$ >> '" + record.string() + "'");
    XdgOpenBrowser browser(environment);
    const std::string url = "https://x.test/a?b=1&c=2|d;e$(f)\"g\"%h%^i<j>k l";
    EXPECT_EQ(testing::failure_of(browser.open(url)), std::nullopt);
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string lines;
    for (int i = 0; i < 500; ++i) {
        lines = read_file(record);
        if (split(lines, '\n').size() >= 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto parts = split(lines, '\n');
    ASSERT_GE(parts.size(), 2u) << lines;
    EXPECT_EQ(parts[0], url);
    pid_t opener = std::stoi(parts[1]);
    bool reaped = false;
    for (int i = 0; i < 500 && !reaped; ++i) {
        reaped = testing::is_reaped(opener);
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(reaped);
}

// The dashboard's token would stand on xdg-open's command line, then on the browser's, for every
// local user to read; a page in a file would be out of a confined browser's sight.
TEST_F(XdgOpen, AnAddressWithATokenIsServedOnceToThisUsersBrowser) {
    auto record = recording_opener();
    XdgOpenBrowser browser(environment, kHandOffLifetime, loopback_peer_is_ours, ours_on_every_port);
    const std::string url = "http://127.0.0.1:18789/#token=Sekr1t-abcdef&\"<x>";
    EXPECT_EQ(testing::failure_of(browser.open(url)), std::nullopt);
    const std::string argument = handed_over(record);
    EXPECT_EQ(argument.find("Sekr1t"), std::string::npos) << argument;
    const auto [port, path] = port_and_path(argument);
    EXPECT_EQ(path.size(), 33u) << "128 random bits in hex";

    // Other paths and other methods get no token and leave the hand-off waiting.
    for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/"}, {"GET", "/favicon.ico"}, {"GET", path + "x"}, {"POST", path}}) {
        const std::string answer = fetch(port, target, method);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 404 ")) << method << " " << target << ": " << answer;
        EXPECT_EQ(answer.find("Sekr1t"), std::string::npos) << answer;
    }
    const std::string answer = fetch(port, path);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 302 Found\r\n")) << answer;
    EXPECT_NE(answer.find("\r\nLocation: http://127.0.0.1:18789/#token=Sekr1t-abcdef&%22%3Cx%3E\r\n"),
              std::string::npos)
        << answer;
    EXPECT_NE(answer.find("\r\nCache-Control: no-store\r\n"), std::string::npos) << answer;
    // Once: the listener is gone, and nothing is left to wait for.
    browser.wait_for_hand_offs();
    EXPECT_EQ(fetch(port, path), "refused");
}

// The address stands on the browser's command line, where another local user may read it and
// fetch it first: such a connection is turned away as soon as it is made, without the token, and
// does not use the hand-off up.
TEST_F(XdgOpen, AFetchFromAnotherUsersSocketGetsNoTokenAndLeavesTheHandOffWaiting) {
    auto record = recording_opener();
    std::atomic<bool> ours = false;
    XdgOpenBrowser browser(
        environment, kHandOffLifetime, [&](const SocketEnd&, const SocketEnd&) { return ours.load(); },
        ours_on_every_port);
    ASSERT_EQ(testing::failure_of(browser.open("http://127.0.0.1:18789/#token=Sekr1t-abcdef")), std::nullopt);
    const auto [port, path] = port_and_path(handed_over(record));
    const std::string refused = fetch(port, path);
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 403 ")) << refused;
    EXPECT_EQ(refused.find("Sekr1t"), std::string::npos) << refused;
    ours = true;
    EXPECT_NE(fetch(port, path).find("Location: http://127.0.0.1:18789/#token=Sekr1t-abcdef\r\n"),
              std::string::npos);
}

// Any local user sees the hand-off's port in the socket table and may open connections to it that
// say nothing: they are answered and closed at once, and keep no place from this user's browser.
TEST_F(XdgOpen, AnotherUsersIdleConnectionsDoNotKeepThisUsersBrowserOut) {
    auto record = recording_opener();
    FakeSocketTables tables(root / "tables");
    XdgOpenBrowser browser(
        environment, kHandOffLifetime,
        [&](const SocketEnd& peer, const SocketEnd& us) {
            return loopback_peer_is_ours_in(tables.tcp(), tables.tcp6(), ::geteuid(), peer, us);
        },
        ours_on_every_port);
    ASSERT_EQ(testing::failure_of(browser.open("http://127.0.0.1:18789/#token=Sekr1t-abcdef")), std::nullopt);
    const auto [port, path] = port_and_path(handed_over(record));

    // More than the hand-off has places for, all connected before this user's browser comes.
    std::vector<std::unique_ptr<Client>> others;
    for (int i = 0; i < 20; ++i) {
        others.push_back(std::make_unique<Client>());
        tables.add(socket_table_row(others.back()->port(), port, testing::kOtherUid));
        ASSERT_TRUE(others.back()->connect_to(port));
    }
    Client browser_connection;
    tables.add(socket_table_row(browser_connection.port(), port, ::geteuid()));
    ASSERT_TRUE(browser_connection.connect_to(port));
    browser_connection.send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_NE(
        browser_connection.answer().find("\r\nLocation: http://127.0.0.1:18789/#token=Sekr1t-abcdef\r\n"),
        std::string::npos);

    for (auto& other : others) {
        const std::string answer = other->answer();
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 403 ")) << answer;
        EXPECT_EQ(answer.find("Sekr1t"), std::string::npos) << answer;
    }
}

struct RequestHeadCase {
    std::size_t size;
    std::size_t pieces;
    bool ended;
    std::string answer;  // how the answer begins
};

// A browser sends its cookies for 127.0.0.1 to every port, and may send a head in several writes:
// the head is gathered across reads up to its limit, and a longer one is answered at once.
TEST_F(XdgOpen, RequestHeadsAreGatheredAcrossReadsUpToTheLimit) {
    const std::vector<RequestHeadCase> cases = {
        {2 * 1024, 1, true, "HTTP/1.1 302 Found\r\n"}, {2 * 1024, 3, true, "HTTP/1.1 302 Found\r\n"},
        {4 * 1024, 1, true, "HTTP/1.1 302 Found\r\n"}, {4 * 1024, 3, true, "HTTP/1.1 302 Found\r\n"},
        {8 * 1024, 1, true, "HTTP/1.1 302 Found\r\n"}, {8 * 1024, 5, true, "HTTP/1.1 302 Found\r\n"},
        {9 * 1024, 1, false, "HTTP/1.1 431 "},         {9 * 1024, 4, false, "HTTP/1.1 431 "},
    };
    for (const auto& [size, pieces, ended, expected] : cases) {
        SCOPED_TRACE(std::to_string(size) + " bytes in " + std::to_string(pieces) + " writes");
        auto record = recording_opener();
        XdgOpenBrowser browser(environment, kHandOffLifetime, loopback_peer_is_ours, ours_on_every_port);
        ASSERT_EQ(testing::failure_of(browser.open("http://127.0.0.1:18789/#token=Sekr1t-abcdef")),
                  std::nullopt);
        const auto [port, path] = port_and_path(handed_over(record));
        std::filesystem::remove(record);

        Client client;
        ASSERT_TRUE(client.connect_to(port));
        const std::string head = request_head(path, size, ended);
        const std::size_t piece = (head.size() + pieces - 1) / pieces;
        for (std::size_t at = 0; at < head.size(); at += piece) {
            client.send(head.substr(at, piece));
            // Each piece is read before the next is sent, so that the head arrives in as many reads.
            if (at + piece < head.size()) {
                EXPECT_TRUE(testing::eventually([&, port = port] {
                    return unread_by_hand_off(port, client.port()) == std::optional<unsigned long>(0);
                }));
            }
        }
        const std::string answer = client.answer();
        EXPECT_TRUE(answer.starts_with(expected)) << answer.substr(0, 200);
        const std::string location = "\r\nLocation: http://127.0.0.1:18789/#token=Sekr1t-abcdef\r\n";
        if (ended) {
            EXPECT_NE(answer.find(location), std::string::npos);
        } else {
            // Too long a head uses nothing up: the browser's own fetch still gets the address.
            EXPECT_NE(fetch(port, path).find(location), std::string::npos);
        }
    }
}

// The port is asked again when the browser fetches the hand-off: the gateway may have stopped, and
// another user's program taken its port, since the browser was started.
TEST_F(XdgOpen, TheGatewaysPortIsAskedAgainWhenTheBrowserFetches) {
    struct Case {
        std::string label;
        std::string rows_at_fetch;
        std::string answer;  // how the answer begins
        std::string shown;   // what the answer holds
        bool token;
    };
    const std::vector<Case> cases = {
        {"still ours", socket_table_row(18789, 0, ::geteuid()), "HTTP/1.1 302 Found\r\n",
         "\r\nLocation: http://127.0.0.1:18789/#token=Sekr1t-abcdef\r\n", true},
        {"another user's", socket_table_row(18789, 0, testing::kOtherUid), "HTTP/1.1 409 ",
         port_held_by_another_text(18789), false},
        {"ours beside another user's",
         socket_table_row(18789, 0, ::geteuid()) + socket_table_row(18789, 0, testing::kOtherUid),
         "HTTP/1.1 409 ", port_held_by_another_text(18789), false},
        {"nobody's", "", "HTTP/1.1 302 Found\r\n", "\r\nLocation: http://127.0.0.1:18789/\r\n", false},
    };
    for (const auto& [label, rows_at_fetch, expected, shown, token] : cases) {
        SCOPED_TRACE(label);
        auto record = recording_opener();
        FakeSocketTables tables(root / "tables");
        tables.set(socket_table_row(18789, 0, ::geteuid()));
        XdgOpenBrowser browser(
            environment, kHandOffLifetime, loopback_peer_is_ours,
            std::make_shared<ProcNetPortOwnership>(tables.tcp(), tables.tcp6(), ::geteuid()));
        ASSERT_EQ(testing::failure_of(browser.open("http://127.0.0.1:18789/#token=Sekr1t-abcdef")),
                  std::nullopt);
        const auto [port, path] = port_and_path(handed_over(record));
        std::filesystem::remove(record);

        tables.set(rows_at_fetch);
        const std::string answer = fetch(port, path);
        EXPECT_TRUE(answer.starts_with(expected)) << answer;
        EXPECT_NE(answer.find(shown), std::string::npos) << answer;
        EXPECT_EQ(answer.find("Sekr1t") != std::string::npos, token) << answer;
        // Answered: the hand-off has ended.
        browser.wait_for_hand_offs();
    }
}

TEST_F(XdgOpen, AHandOffNobodyFetchesEndsWithItsLifetime) {
    auto record = recording_opener();
    XdgOpenBrowser browser(environment, 300ms);
    ASSERT_EQ(testing::failure_of(browser.open("http://127.0.0.1:18789/#token=Sekr1t-abcdef")), std::nullopt);
    const auto [port, path] = port_and_path(handed_over(record));
    browser.wait_for_hand_offs();
    EXPECT_EQ(fetch(port, path), "refused");
}

TEST_F(XdgOpen, AnAddressWithoutATokenIsHandedOverAsItIs) {
    for (const std::string url : {"https://x.test/a?b=1", "https://x.test/docs#install"}) {
        auto record = recording_opener();
        XdgOpenBrowser browser(environment);
        EXPECT_EQ(testing::failure_of(browser.open(url)), std::nullopt);
        EXPECT_EQ(handed_over(record), url);
        std::filesystem::remove(record);
    }
}

// What a browser would percent-encode in a fragment anyway: the header cannot be broken out of,
// and the browser arrives where the address leads.
TEST(LoopbackHandOff, TheLocationEncodesWhatMayNotStandInAHeader) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://127.0.0.1:1/#token=a-b_c.d~e!$&'()*+,;=:@/?%41",
         "http://127.0.0.1:1/#token=a-b_c.d~e!$&'()*+,;=:@/?%41"},
        {"http://127.0.0.1:1/#token=a\r\nSet-Cookie: x", "http://127.0.0.1:1/#token=a%0D%0ASet-Cookie:%20x"},
        {"http://127.0.0.1:1/#token=\"<>`\x7F\t", "http://127.0.0.1:1/#token=%22%3C%3E%60%7F%09"},
        {std::string("http://127.0.0.1:1/#token=\xE4\xB8\xAD\0", 30),
         "http://127.0.0.1:1/#token=%E4%B8%AD%00"},
    };
    for (const auto& [url, location] : cases)
        EXPECT_EQ(location_header_value(url), location) << url;
}

TEST_F(XdgOpen, ThatCannotStartIsReported) {
    XdgOpenBrowser browser(
        std::make_shared<SnapshotEnvironment>(std::map<std::string, std::string>{{"PATH", tools.string()}}));
    EXPECT_EQ(testing::failure_of(browser.open("https://x.test/")), "program not found");
    EXPECT_EQ(testing::failure_of(browser.open("http://127.0.0.1:18789/#token=Sekr1t-abcdef")),
              "program not found");
    // No hand-off was left waiting for a browser that never got its address.
    browser.wait_for_hand_offs();
}

}  // namespace
}  // namespace velmarinx
