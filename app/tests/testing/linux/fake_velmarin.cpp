/*
 * Writes two Node.js launcher scripts into a folder meant for a PATH and steers them through files
 * in a state folder. behaviour.json carries the settings out; calls.jsonl, servers and config.json
 * are read back to learn what happened. on() rewrites the settings file at once, and the queries
 * about calls, servers and configuration read their files afresh, so they hold no cached state.
 * Clean-up keeps no list of started processes but finds them by the folder path in their command
 * lines. The port functions and SilentListener share the loopback socket helpers.
 */
#include "testing/linux/fake_velmarin.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

#include "testing/linux/process_files.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx::testing {
namespace {

namespace fs = std::filesystem;

const char* const kCli = VELMARINX_SOURCE_DIR "/tests/fixtures/fake_velmarin/cli.mjs";

// A file the kernel runs with Node.js (by its absolute path, so the PATH under test needs no
// node), which hands its arguments to the fake under the given program name.
std::string launcher(const std::string& name, const fs::path& state) {
    // dump() turns each path and name into a quoted, escaped JavaScript string. slice(2) drops the
    // node binary and the script's path, so "velmarin doctor" hands over ["doctor"].
    return std::string("#!") + VELMARINX_NODE + "\n" + "import(" + Json(kCli).dump() +
           ").then((m) => m.main(" + Json(name).dump() + ", " + Json(state.string()).dump() +
           ", process.argv.slice(2)));\n";
}

// Close-on-exec keeps the socket out of programs the test starts, which could otherwise hold the
// port after it is closed here. A failure gives -1, on which bind_loopback() returns false.
int socket_for(int family) {
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// Binds `fd` to the loopback address of its family at `port`; true when it could.
bool bind_loopback(int fd, int family, std::uint16_t port) {
    int yes = 1;
    if (family == AF_INET6) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(port);
        return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// The kernel completes a connection once it is in the listener's backlog, so this is true even for
// a SilentListener, which never accepts.
bool connects(int family, std::uint16_t port) {
    int fd = socket_for(family);
    if (fd < 0) return false;
    bool ok = false;
    if (family == AF_INET6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(port);
        ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace

// The state folder must exist before write_behaviour() puts its file there. Writing it here gives
// a call made before the first on() its port and lifetime, with an empty command table.
FakeVelmarin::FakeVelmarin(const fs::path& root, std::uint16_t port, int lifetime_ms)
    : bin_(root / "fake-velmarin" / "bin"),
      state_(root / "fake-velmarin" / "state"),
      port_(port),
      lifetime_ms_(lifetime_ms) {
    fs::create_directories(state_);
    write_executable(bin_, "velmarin", launcher("velmarin", state_));
    write_executable(bin_, "npm", launcher("npm", state_));
    write_behaviour();
}

FakeVelmarin::~FakeVelmarin() {
    end_all();
}

void FakeVelmarin::write_behaviour() const {
    Json settings = {
        {"port", port_}, {"lifetimeMs", lifetime_ms_}, {"ownerPid", ::getpid()}, {"commands", commands_}};
    write_file(state_ / "behaviour.json", settings.dump());
}

// A second call with the same key replaces the first behaviour; other keys stay, since the file is
// written from the whole of commands_.
FakeVelmarin& FakeVelmarin::on(const std::string& key, const Json& behaviour) {
    commands_[key] = behaviour;
    write_behaviour();
    return *this;
}

// Removing a program that is already gone is no error, and processes already running are not
// touched.
void FakeVelmarin::remove(const std::string& program) {
    fs::remove(bin_ / program);
}

// Joins two records per call by their id: "start" adds an entry, a later record fills in its end.
// Start a, start b, end a gives [a, b] with only a's end_ms and exit_code set. Calls therefore
// stand in the order they started, and without a log file the list is empty.
std::vector<FakeCall> FakeVelmarin::calls() const {
    std::ifstream in(state_ / "calls.jsonl");
    std::vector<FakeCall> calls;
    std::map<std::string, std::size_t> by_id;
    for (std::string line; std::getline(in, line);) {
        // Blank lines part the records; a torn one is what a call killed while writing left.
        Json record = Json::parse(line, nullptr, false);
        if (!record.is_object()) continue;
        const std::string id = record.value("id", "");
        if (record.value("event", "") == "start") {
            FakeCall call;
            call.name = record.value("name", "");
            call.argv = record.value("argv", std::vector<std::string>{});
            call.pid = record.value("pid", 0);
            call.start_ms = record.value("time", 0.0);
            if (record.contains("registry") && record["registry"].is_string())
                call.registry = record["registry"].get<std::string>();
            // An index, not a pointer: push_back may move the entries to new memory.
            by_id[id] = calls.size();
            calls.push_back(std::move(call));
        } else if (auto found = by_id.find(id); found != by_id.end()) {
            // Reached only for an id whose start was read; an end without a start is dropped.
            calls[found->second].end_ms = record.value("time", 0.0);
            calls[found->second].exit_code = record.value("exit", -1);
        }
    }
    return calls;
}

std::vector<FakeCall> FakeVelmarin::velmarin_calls() const {
    std::vector<FakeCall> found;
    for (auto& call : calls())
        if (call.name == "velmarin") found.push_back(std::move(call));
    return found;
}

// An argv of ["gateway", "start"] becomes "gateway start". Blanks inside an argument look the same
// as those between two, so compare argv itself where that matters.
std::vector<std::string> FakeVelmarin::velmarin_commands() const {
    std::vector<std::string> commands;
    for (const auto& call : velmarin_calls()) {
        std::string joined;
        for (const auto& word : call.argv)
            joined += (joined.empty() ? "" : " ") + word;
        commands.push_back(joined);
    }
    return commands;
}

std::vector<int> FakeVelmarin::server_pids() const {
    std::vector<int> pids;
    std::error_code ec;
    // With `ec`, a missing folder gives an empty loop instead of an exception. File names must
    // start with the process id, or stoi throws; files whose process has ended are passed over
    // below.
    for (const auto& entry : fs::directory_iterator(state_ / "servers", ec)) {
        int pid = std::stoi(entry.path().filename().string());
        if (!process_ended(pid)) pids.push_back(pid);
    }
    return pids;
}

Json FakeVelmarin::stored_config() const {
    Json config = Json::parse(read_file(state_ / "config.json"), nullptr, false);
    // Text that does not parse, an empty string included, counts as an empty configuration.
    return config.is_discarded() ? Json::object() : config;
}

std::vector<int> FakeVelmarin::running_processes() const {
    // Every process of the fake names the state folder or the launcher among its arguments.
    const std::string mark = (state_.parent_path()).string();
    std::vector<int> running;
    for (pid_t pid : listed_process_ids()) {
        // The test process is left out because end_all() kills whatever this returns.
        if (pid == ::getpid() || process_ended(pid)) continue;
        const auto line = command_line_of(pid);
        if (line && line->find(mark) != std::string::npos) running.push_back(pid);
    }
    return running;
}

// Lists the processes anew at each step: to kill, to wait for those still ending, and to answer
// whether any remain. A repeated call is harmless.
bool FakeVelmarin::end_all() {
    for (int pid : running_processes())
        ::kill(pid, SIGKILL);
    for (int pid : running_processes())
        wait_until_ended(pid);
    return running_processes().empty();
}

std::uint16_t free_gateway_port() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        int v4 = socket_for(AF_INET);
        int v6 = socket_for(AF_INET6);
        std::uint16_t port = 0;
        if (bind_loopback(v4, AF_INET, 0)) {
            sockaddr_in address{};
            socklen_t size = sizeof address;
            ::getsockname(v4, reinterpret_cast<sockaddr*>(&address), &size);
            port = ntohs(address.sin_port);
            if (!bind_loopback(v6, AF_INET6, port)) port = 0;
        }
        ::close(v4);
        ::close(v6);
        if (port != 0) return port;
    }
    throw std::runtime_error("no loopback port free on both addresses");
}

bool port_listening(std::uint16_t port) {
    return connects(AF_INET, port) || connects(AF_INET6, port);
}

std::vector<int> zombie_children() {
    std::vector<int> zombies;
    const pid_t self = ::getpid();
    for (pid_t pid : listed_process_ids()) {
        const auto stat = stat_of(pid);
        // Only looks at the process state and reaps nothing, so the exit status stays there for
        // whoever waits for the child.
        if (stat && stat->exited() && stat->parent == self) zombies.push_back(pid);
    }
    return zombies;
}

SilentListener::SilentListener(std::uint16_t port, bool both) {
    for (int family : both ? std::vector<int>{AF_INET, AF_INET6} : std::vector<int>{AF_INET}) {
        int fd = socket_for(family);
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (fd < 0 || !bind_loopback(fd, family, port) || ::listen(fd, 64) != 0) {
            // A constructor that throws gets no destructor call, so the sockets opened so far are
            // closed here, such as the IPv4 one when ::1 is taken.
            if (fd >= 0) ::close(fd);
            for (int open : fds_)
                ::close(open);
            throw std::runtime_error("cannot hold port " + std::to_string(port));
        }
        fds_.push_back(fd);
    }
}

SilentListener::~SilentListener() {
    for (int fd : fds_)
        ::close(fd);
}

}  // namespace velmarinx::testing
