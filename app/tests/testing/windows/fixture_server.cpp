// The fixture server for the Windows suites, which run under Wine: the server is the same Python
// program the Linux suites start, run as a Unix program. Wine gives us no process of such a
// program to wait for or end, and of the standard handles we give it, passes files and sockets on
// as descriptors but a pipe as the null device. So the server reports through a file and ends
// when told by one, and its lifeline, which ends it with this process however this process ends,
// is a loopback socket.
#include "testing/fixture_server.hpp"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/windows/unique_handle.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows_pure/command_line.hpp"
#include "support/utf8_path.hpp"
#include "testing/windows/socket_lifeline.hpp"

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

// A process id the server can end with, should its lifeline not reach it, read from the system's
// /proc that Wine shows on drive Z:. Wine resolves /proc/self in its wineserver, so this names the
// wineserver of the run rather than this test process: a server whose test crashed then ends with
// the run's Wine session (the test command ends it) instead of living on to its --max-seconds.
// Empty when it cannot be read.
std::string unix_process_id() {
    std::ifstream stat("Z:\\proc\\self\\stat");
    std::string pid;
    stat >> pid;
    const bool digits = !pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos;
    return digits ? pid : "";
}

windows::UniqueHandle inheritable_null_device() {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    windows::UniqueHandle null_device(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                                  OPEN_EXISTING, 0, nullptr));
    if (!null_device.valid()) throw std::runtime_error("cannot open NUL: " + windows::last_error_text());
    return null_device;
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

Json FixtureServer::start(std::vector<std::string> args) {
    args.insert(args.end(), {"--lifeline", "--ready-file", unix_path(dir_ / "ready.json"), "--stop-file",
                             unix_path(dir_ / "stop")});
    // A test process that crashes removes neither file: its lifeline ends the server then, and
    // should that not have reached the server, the end of the Wine session does.
    if (const std::string owner = unix_process_id(); !owner.empty())
        args.insert(args.end(), {"--owner-pid", owner});
    const std::wstring program = python_program();
    auto line = windows::command_line(windows::utf8_from_wide(program), args);
    if (!line) throw std::runtime_error("fixture server command line: " + line.error());
    std::wstring command = windows::wide_from_utf8(*line);
    SocketLifeline lifeline = connected_lifeline();
    const windows::UniqueHandle null_device = inheritable_null_device();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = reinterpret_cast<HANDLE>(lifeline.theirs.get());
    startup.hStdOutput = null_device.get();
    startup.hStdError = null_device.get();
    PROCESS_INFORMATION started{};
    // No CREATE_NO_WINDOW: with it Wine gives a Unix program the null device as its standard
    // input and output, whatever we hand it.
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started))
        throw std::runtime_error("cannot start the fixture server: " + windows::last_error_text());
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    lifeline.theirs.reset();
    lifeline_ = static_cast<std::intptr_t>(lifeline.ours.release());

    const auto give_up = std::chrono::steady_clock::now() + kStartLimit;
    for (;;) {
        std::ifstream in(dir_ / "ready.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty()) return Json::parse(text);
        if (std::chrono::steady_clock::now() > give_up) {
            stop();
            throw std::runtime_error("fixture server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void FixtureServer::stop() {
    if (lifeline_ != -1) closesocket(static_cast<SOCKET>(lifeline_));
    lifeline_ = -1;
    std::ofstream(dir_ / "stop") << "";
}

std::string FixtureServer::https_host() {
    return "localhost";
}

std::string FixtureServer::server_file(const std::filesystem::path& file) {
    return unix_path(file);
}

std::string FixtureServer::server_argument(const std::string& arg) {
    return is_windows_absolute(arg) ? unix_path(path_from_utf8(arg)) : arg;
}

std::string FixtureServer::local_file(const std::string& server_file) {
    return windows_path(server_file);
}

// WinHTTP trusts only the system's stores.
void FixtureServer::trust(const std::string& ca_file) {
    trust_in_user_store(ca_file);
}

}  // namespace velmarinx::testing
