// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/winhttp_client.hpp"

namespace velmarinx {
namespace {

const wchar_t* const kInternetSettings = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// A proxy on a loopback port that answers one request itself and keeps its request line; the
// host asked for is never looked up nor reached.
class AnsweringProxy {
  public:
    AnsweringProxy() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        int size = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        listen(listener_, 1);
        thread_ = std::thread([this] { serve(); });
    }
    ~AnsweringProxy() {
        closesocket(listener_);
        thread_.join();
    }
    int port() const { return port_; }
    const std::string& request() const { return request_; }

  private:
    void serve() {
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) return;
        char buffer[4096];
        while (request_.find("\r\n\r\n") == std::string::npos) {
            int got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request_.append(buffer, static_cast<std::size_t>(got));
        }
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\nproxied";
        send(client, answer.data(), static_cast<int>(answer.size()), 0);
        closesocket(client);
    }

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::string request_;
    std::thread thread_;
};

void put_dword(std::vector<BYTE>& blob, DWORD value) {
    const auto* bytes = reinterpret_cast<const BYTE*>(&value);
    blob.insert(blob.end(), bytes, bytes + sizeof value);
}

// The user's proxy as the system's settings dialog stores it, taken away again at the end.
class UserProxySetting {
  public:
    explicit UserProxySetting(const std::string& server) {
        RegCreateKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                        nullptr);
        const DWORD enable = 1;
        RegSetValueExW(key_, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable),
                       sizeof enable);
        const std::wstring wide(server.begin(), server.end());
        RegSetValueExW(key_, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                       static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
        std::vector<BYTE> blob;
        put_dword(blob, 0x46);  // the layout's version
        put_dword(blob, 1);     // a change counter
        put_dword(blob, 0x3);   // direct, and through the proxy
        put_dword(blob, static_cast<DWORD>(server.size()));
        blob.insert(blob.end(), server.begin(), server.end());
        for (int empty = 0; empty < 2; ++empty)
            put_dword(blob, 0);  // no bypass list, no script address
        blob.resize(blob.size() + 32, 0);
        RegCreateKeyExW(key_, L"Connections", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &connections_, nullptr);
        RegSetValueExW(connections_, L"DefaultConnectionSettings", 0, REG_BINARY, blob.data(),
                       static_cast<DWORD>(blob.size()));
    }
    ~UserProxySetting() {
        const DWORD disable = 0;
        RegSetValueExW(key_, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&disable),
                       sizeof disable);
        RegDeleteValueW(key_, L"ProxyServer");
        RegDeleteValueW(connections_, L"DefaultConnectionSettings");
        RegCloseKey(connections_);
        RegCloseKey(key_);
    }

  private:
    HKEY key_ = nullptr;
    HKEY connections_ = nullptr;
};

// Downloads, speed tests and the API test go through the proxy the user set for the system, as
// browsers do; only loopback addresses bypass it.
TEST(WinHttpUserProxy, RequestsGoThroughTheUsersProxy) {
    AnsweringProxy proxy;
    UserProxySetting setting("127.0.0.1:" + std::to_string(proxy.port()));
    MadeClient made =
        make_winhttp_client_factory("")->create(ClientOptions().with_timeout(std::chrono::seconds(20)));
    ASSERT_TRUE(made.client) << made.error;
    WholeResponse response =
        fetch_whole(*made.client, HttpRequest::get("http://mirror.velmarinx.test/dist/"));
    ASSERT_TRUE(response.result.ok()) << (response.result.error ? response.result.error->text : "");
    EXPECT_EQ(response.body, "proxied");
    EXPECT_EQ(proxy.request().substr(0, proxy.request().find("\r\n")),
              "GET http://mirror.velmarinx.test/dist/ HTTP/1.1");
}

}  // namespace
}  // namespace velmarinx
