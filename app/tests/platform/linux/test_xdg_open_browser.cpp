#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/loopback_hand_off.hpp"
#include "platform/linux/unique_fd.hpp"
#include "platform/linux/xdg_open_browser.hpp"
#include "support/text.hpp"
#include "testing/linux/gateway_fixture.hpp"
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

// One request as a browser sends it; the whole answer, or "refused" when nothing listens.
std::string fetch(std::uint16_t port, const std::string& target, const std::string& method = "GET") {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "refused";
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    (void)!::write(fd.get(), request.data(), request.size());
    std::string answer;
    char piece[4096];
    for (ssize_t n; (n = ::read(fd.get(), piece, sizeof piece)) > 0;)
        answer.append(piece, n);
    return answer;
}

// A stand-in for the system's opener in a folder of its own, which only the PATH names.
class XdgOpen : public ::testing::Test {
  protected:
    TempDir root;
    std::filesystem::path tools = root / "tools";
    std::shared_ptr<Environment> environment =
        testing::sandbox_environment(root.path(), tools.string() + ":/usr/bin:/bin");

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
    XdgOpenBrowser browser(environment);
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
// fetch it first: such a fetch gets no token and does not use the hand-off up.
TEST_F(XdgOpen, AFetchFromAnotherUsersSocketGetsNoTokenAndLeavesTheHandOffWaiting) {
    auto record = recording_opener();
    std::atomic<bool> ours = false;
    XdgOpenBrowser browser(environment, kHandOffLifetime,
                           [&](const SocketEnd&, const SocketEnd&) { return ours.load(); });
    ASSERT_EQ(testing::failure_of(browser.open("http://127.0.0.1:18789/#token=Sekr1t-abcdef")), std::nullopt);
    const auto [port, path] = port_and_path(handed_over(record));
    const std::string refused = fetch(port, path);
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 403 ")) << refused;
    EXPECT_EQ(refused.find("Sekr1t"), std::string::npos) << refused;
    ours = true;
    EXPECT_NE(fetch(port, path).find("Location: http://127.0.0.1:18789/#token=Sekr1t-abcdef\r\n"),
              std::string::npos);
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
