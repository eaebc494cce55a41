// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/environment.hpp"
#include "platform/windows/child.hpp"
#include "platform/windows/wide_text.hpp"
#include "support/utf8_path.hpp"
#include "testing/eventually.hpp"
#include "testing/fixture_server.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

// Set in the copy of this program the test starts as its helper: the file it reports its port in.
constexpr const wchar_t* kHelperVariable = L"VELMARINX_TEST_FIXTURE_HELPER";

int port_of(const std::string& url) {
    return std::stoi(url.substr(url.rfind(':') + 1));
}

// The helper: brings up a fixture server, names its port, and waits to be ended.
[[noreturn]] void serve_until_ended(const std::filesystem::path& report) {
    testing::FixtureServer server;
    const auto written = std::filesystem::path(report).concat(".part");
    std::ofstream(written) << port_of(server.http_url("")) << "\n";
    std::filesystem::rename(written, report);
    for (;;)
        Sleep(INFINITE);
}

std::string this_program() {
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length);
    return utf8_from_path(std::filesystem::path(buffer));
}

bool answers_on(int port) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return true;
    const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    const bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    closesocket(probe);
    WSACleanup();
    return connected;
}

// A test process ended without a single destructor run (as a crash or a time limit ends it)
// takes its fixture server with it: under Wine the server is a Unix program, which no Windows job
// or process end reaches.
TEST(FixtureServerLifetime, EndsWithATestProcessEndedUnderIt) {
    // Read wide: the temporary folder's name need not fit the ANSI code page.
    if (const wchar_t* report = _wgetenv(kHelperVariable)) serve_until_ended(report);

    // The helper's temporary folder, its server's files among them: should the server outlive
    // the test, it sees its ready file go with this folder and ends.
    testing::TempDir helper_temp;
    const auto report = helper_temp / "port";
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ChildCommand command;
    command.program = this_program();
    command.arguments = {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
    command.env(windows::utf8_from_wide(kHelperVariable), utf8_from_path(report));
    command.env("TEMP", utf8_from_path(helper_temp.path()));
    command.env("TMP", utf8_from_path(helper_temp.path()));
    command.stdout_setting = StreamSetting::Null;
    Child helper = start_child(command, SnapshotEnvironment(read_process_environment()));

    int port = 0;
    (void)testing::eventually(
        [&] {
            std::ifstream(report) >> port;
            return port > 0 || helper.has_ended();
        },
        60s);
    const std::string helper_state = helper.has_ended() ? "ended, " + helper.wait().text() : "ran";
    helper.kill_tree();
    helper.wait();
    ASSERT_GT(port, 0) << "the helper named no server port; it " << helper_state;

    EXPECT_TRUE(testing::eventually([&] { return !answers_on(port); }))
        << "the fixture server outlived its test process";
}

}  // namespace
}  // namespace velmarinx
