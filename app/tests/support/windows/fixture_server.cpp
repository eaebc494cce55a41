// The fixture server for the Windows suites, which run under Wine: the server is the same Python
// program the Linux suites start, run as a Unix program. Wine hands such a program neither our
// pipes nor a process we could end, so it reports through a file and ends when told by one.
#include "support/fixture_server.hpp"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/windows/portable/command_line.hpp"
#include "platform/windows/wide_text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx::testing {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(30);

// Wine's own path translation, exported by its kernel32 alone.
using UnixNameOf = char*(CDECL*)(const wchar_t*);
using DosNameOf = wchar_t*(CDECL*)(const char*);

// Through void(*)(), the one function type any other may be cast from without a warning.
template <class Function>
Function wine_export(const char* name) {
    FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name);
    if (found == nullptr) throw std::runtime_error("the fixture server runs only under Wine");
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

std::string unix_path(const std::filesystem::path& path) {
    auto convert = wine_export<UnixNameOf>("wine_get_unix_file_name");
    char* name = convert(std::filesystem::absolute(path).c_str());
    if (name == nullptr) throw std::runtime_error("no Unix name for " + utf8_from_path(path));
    std::string text(name);
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

std::string windows_path(const std::string& unix_name) {
    auto convert = wine_export<DosNameOf>("wine_get_dos_file_name");
    wchar_t* name = convert(unix_name.c_str());
    if (name == nullptr) throw std::runtime_error("no Windows name for " + unix_name);
    std::string text = windows::utf8_from_wide(name);
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

bool is_windows_absolute(const std::string& text) {
    return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           (text[2] == '\\' || text[2] == '/');
}

// The program the server runs on, as Windows names it (Wine shows the root on drive Z:).
std::wstring python_program() {
    std::wstring program = L"Z:" + windows::wide_from_utf8(VELMARINX_PYTHON3);
    for (auto& c : program)
        if (c == L'/') c = L'\\';
    return program;
}

// Puts the test CA into the user's trusted root store, where WinHTTP looks for it.
void trust_in_user_store(const std::string& ca_file) {
    std::ifstream in(path_from_utf8(ca_file), std::ios::binary);
    std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DWORD size = 0;
    if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &size, nullptr, nullptr))
        throw std::runtime_error("cannot read the test CA " + ca_file);
    std::string der(size, '\0');
    CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                         reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr);
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
    if (store == nullptr) throw std::runtime_error("cannot open the user's root store");
    const BOOL added =
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                         size, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    if (!added) throw std::runtime_error("cannot add the test CA to the user's root store");
}

}  // namespace

FixtureServer::FixtureServer(const Json& routes, double stall_seconds,
                             const std::vector<std::string>& extra_args, bool trusted) {
    Json unix_routes = routes;
    for (auto& [route, answer] : unix_routes.items()) {
        if (answer.contains("bodyFile"))
            answer["bodyFile"] = unix_path(path_from_utf8(answer["bodyFile"].get<std::string>()));
    }
    std::ofstream(dir_ / "routes.json") << unix_routes.dump();

    const std::string script = std::string(VELMARINX_SOURCE_DIR) + "/tests/fixtures/http_server.py";
    std::vector<std::string> args{script,
                                  "--tls-dir",
                                  unix_path(dir_ / "tls"),
                                  "--routes",
                                  unix_path(dir_ / "routes.json"),
                                  "--log",
                                  unix_path(dir_ / "requests.log"),
                                  "--stall-seconds",
                                  std::to_string(stall_seconds),
                                  "--ready-file",
                                  unix_path(dir_ / "ready.json"),
                                  "--stop-file",
                                  unix_path(dir_ / "stop")};
    for (const auto& arg : extra_args)
        args.push_back(is_windows_absolute(arg) ? unix_path(path_from_utf8(arg)) : arg);

    const std::wstring program = python_program();
    auto line = windows::command_line(windows::utf8_from_wide(program), args);
    if (!line) throw std::runtime_error("fixture server command line: " + line.error());
    std::wstring command = windows::wide_from_utf8(*line);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &started))
        throw std::runtime_error("cannot start the fixture server: " + windows::last_error_text());
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);

    const auto give_up = std::chrono::steady_clock::now() + kStartLimit;
    Json ready;
    for (;;) {
        std::ifstream in(dir_ / "ready.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty()) {
            ready = Json::parse(text);
            break;
        }
        if (std::chrono::steady_clock::now() > give_up) {
            std::ofstream(dir_ / "stop") << "";
            throw std::runtime_error("fixture server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    http_port_ = ready.at("http").get<int>();
    https_port_ = ready.at("https").get<int>();
    ca_file_ = windows_path(ready.at("caFile").get<std::string>());
    if (trusted) trust_in_user_store(ca_file_);
}

FixtureServer::~FixtureServer() {
    std::ofstream(dir_ / "stop") << "";
}

std::string FixtureServer::http_url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(http_port_) + path;
}

std::string FixtureServer::https_url(const std::string& path) const {
    return "https://localhost:" + std::to_string(https_port_) + path;
}

std::vector<Json> FixtureServer::requests() const {
    std::vector<Json> lines;
    std::ifstream in(dir_ / "requests.log");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(Json::parse(line));
    }
    return lines;
}

int closed_port() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    SOCKET fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd == INVALID_SOCKET) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        closesocket(fd);
        throw std::runtime_error("bind failed");
    }
    closesocket(fd);
    return ntohs(address.sin_port);
}

}  // namespace velmarinx::testing
