#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/windows/tcp_table_port_ownership.hpp"
#include "testing/fixture_server.hpp"
#include "testing/loopback_socket.hpp"

namespace velmarinx {
namespace {

std::uint16_t port_of(const std::string& url) {
    auto colon = url.rfind(':');
    return static_cast<std::uint16_t>(std::stoi(url.substr(colon + 1)));
}

TEST(TcpTablePortOwnership, SeesNobodyOnAClosedPort) {
    EXPECT_EQ(TcpTablePortOwnership().holder(static_cast<std::uint16_t>(testing::closed_port())),
              PortHolder::Nobody);
}

TEST(TcpTablePortOwnership, SeesUsOnOurListener) {
    // Wine 8's table names no owning process for any listener (every one is process 0), ours
    // included: only Windows itself can show ours as ours.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr)
        GTEST_SKIP() << "Wine's TCP table names no owning processes";
    testing::LoopbackSocket ours;
    ours.listen();
    EXPECT_EQ(TcpTablePortOwnership().holder(static_cast<std::uint16_t>(ours.port())), PortHolder::Us);
}

// Under Wine the fixture server is a Unix program: no Windows process of this user's owns its
// listener, as none would own another user's on Windows.
TEST(TcpTablePortOwnership, SeesAListenerOfNoProcessOfOursAsOthers) {
    testing::FixtureServer server;
    std::string url = server.http_url("");
    EXPECT_EQ(TcpTablePortOwnership().holder(port_of(url)), PortHolder::Others) << url;
}

}  // namespace
}  // namespace velmarinx
