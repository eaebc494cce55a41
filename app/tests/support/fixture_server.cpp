/*
 * Runs the Python fixture server as a child process for the lifetime of one object. The
 * constructor writes the routes into its temporary folder, spawns the script, and waits for one
 * line of JSON on a pipe that gives the ports and the CA file; the URL methods build on those
 * ports. Requests come back through a log file in the same folder, not through the pipe. The
 * destructor kills and reaps the child.
 */
#include "support/fixture_server.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace velmarinx::testing {
namespace {

constexpr int kStartLimitMs = 30000;

// Reads the server's first output line: the ports and the CA it made.
std::string read_first_line(int fd) {
    std::string line;
    char c = 0;
    while (line.find('\n') == std::string::npos) {
        // The limit applies to each wait for a byte, not to the whole line.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kStartLimitMs) <= 0) throw std::runtime_error("fixture server did not start");
        ssize_t n = read(fd, &c, 1);
        // A read of 0 means the write end is closed, so the child has ended; whatever it printed
        // before that goes into the message.
        if (n <= 0) throw std::runtime_error("fixture server ended before it started: " + line);
        line.push_back(c);
    }
    return line;
}

}  // namespace

// Linux tests choose whether to trust the CA by handing ca_file() to the client.
FixtureServer::FixtureServer(const Json& routes, double stall_seconds,
                             const std::vector<std::string>& extra_args, bool /*trusted*/) {
    const std::string routes_file = (dir_ / "routes.json").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the child can read it.
    std::ofstream(routes_file) << routes.dump();

    const std::string script = std::string(VELMARINX_SOURCE_DIR) + "/tests/fixtures/http_server.py";
    std::vector<std::string> args{VELMARINX_PYTHON3, script,
                                  "--tls-dir",       (dir_ / "tls").string(),
                                  "--routes",        routes_file,
                                  "--log",           (dir_ / "requests.log").string(),
                                  "--stall-seconds", std::to_string(stall_seconds)};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    // These pointers lead into the strings of args, which must not change or go away before the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both original pipe ends out of the child; the copy made on descriptor 1
    // does not inherit that flag and survives.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or a child that dies early would never show as end of
    // file in read_first_line().
    close(out[1]);
    // posix_spawn returns the error number itself, so rc and not errno goes to strerror.
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error(std::string("cannot start the fixture server: ") + std::strerror(rc));
    }
    // A constructor that throws gets no destructor call, so the child has to be killed and reaped
    // here.
    try {
        Json started = Json::parse(read_first_line(out[0]));
        http_port_ = started.at("http").get<int>();
        https_port_ = started.at("https").get<int>();
        ca_file_ = started.at("caFile").get<std::string>();
    } catch (...) {
        close(out[0]);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw;
    }
    close(out[0]);
}

FixtureServer::~FixtureServer() {
    // The check matters because kill() with -1, the initial value, would signal every process the
    // user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::string FixtureServer::http_url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(http_port_) + path;
}

std::string FixtureServer::https_url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(https_port_) + path;
}

// Reads the log afresh on each call; a log that does not exist yet gives an empty list.
std::vector<Json> FixtureServer::requests() const {
    std::vector<Json> lines;
    std::ifstream in(dir_ / "requests.log");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(Json::parse(line));
    }
    return lines;
}

int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    // The zeroed port lets the kernel pick a free one, which getsockname() then reports. The
    // socket never listens.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(fd);
        throw std::runtime_error("bind failed");
    }
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace velmarinx::testing
