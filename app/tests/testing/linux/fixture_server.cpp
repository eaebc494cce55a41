// The fixture server for the Linux suites: a child of the test process, reporting on a pipe.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "testing/fixture_server.hpp"

extern char** environ;

namespace velmarinx::testing {
namespace {

constexpr int kStartLimitMs = 30000;

// Reads the server's first output line: the ports and the CA it made.
std::string read_first_line(int fd) {
    std::string line;
    char c = 0;
    while (line.find('\n') == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kStartLimitMs) <= 0) throw std::runtime_error("fixture server did not start");
        ssize_t n = read(fd, &c, 1);
        if (n <= 0) throw std::runtime_error("fixture server ended before it started: " + line);
        line.push_back(c);
    }
    return line;
}

}  // namespace

Json FixtureServer::start(std::vector<std::string> args) {
    args.insert(args.begin(), VELMARINX_PYTHON3);
    args.insert(args.begin() + 2, "--lifeline");
    int out[2];
    int lifeline[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(lifeline, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        throw std::runtime_error("pipe failed");
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, lifeline[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Only its three standard streams: whatever else this process was handed (a test runner's
    // log files among them) is not the server's to keep open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(lifeline[0]);
    if (rc != 0) {
        close(out[0]);
        close(lifeline[1]);
        throw std::runtime_error(std::string("cannot start the fixture server: ") + std::strerror(rc));
    }
    lifeline_ = lifeline[1];
    try {
        Json started = Json::parse(read_first_line(out[0]));
        close(out[0]);
        return started;
    } catch (...) {
        close(out[0]);
        stop();
        throw;
    }
}

void FixtureServer::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (lifeline_ >= 0) close(static_cast<int>(lifeline_));
    lifeline_ = -1;
}

std::string FixtureServer::https_host() {
    return "127.0.0.1";
}

// The server runs beside the tests and names files as they do.
std::string FixtureServer::server_file(const std::filesystem::path& file) {
    return file.string();
}

std::string FixtureServer::server_argument(const std::string& arg) {
    return arg;
}

std::string FixtureServer::local_file(const std::string& server_file) {
    return server_file;
}

// Linux tests choose whether to trust the CA by handing ca_file() to the client.
void FixtureServer::trust(const std::string& /*ca_file*/) {}

}  // namespace velmarinx::testing
