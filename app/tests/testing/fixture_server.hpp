#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/json.hpp"
#include "testing/loopback_socket.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx::testing {

// The test HTTP/HTTPS server (tests/fixtures/http_server.py) on 127.0.0.1, running while this
// object lives. Its CA is made at start in a temporary folder; ca_file() is what a test profile's
// caFile names.
//
// Windows (under Wine): the server runs as a Unix program; its https address names `localhost`,
// the name its certificate holds besides the address, and its CA goes into the user's trusted
// root store unless `trusted` is false. Paths in the routes' "bodyFile" may be Windows paths.
//
// Routes: the server's built-in ones (/status/CODE, /redirect/N, /to-http/PATH, /stall-head,
// /stall-body, /echo) and the exact-path routes given here, e.g.
//   FixtureServer server({{"/version.json", {{"status", 200}, {"body", "{}"}}}});
//   server.https_url("/version.json")
class FixtureServer {
  public:
    // `extra_args` go to the script as they are (e.g. "--node-archive", FILE).
    explicit FixtureServer(const Json& routes = Json::object(), double stall_seconds = 60,
                           const std::vector<std::string>& extra_args = {}, bool trusted = true);
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    std::string http_url(const std::string& path) const;
    std::string https_url(const std::string& path) const;
    const std::string& ca_file() const { return ca_file_; }
    // The requests served so far, in order: {"method", "path", "headers", "body"}.
    std::vector<Json> requests() const;

    // The loopback name the https addresses use: one the server's certificate holds.
    static std::string https_host();

  private:
    // What differs between the systems, defined in testing/<system>/fixture_server.cpp.
    // Runs the script with `args` and returns the ports and the CA it reports once it listens;
    // stop() ends it.
    Json start(std::vector<std::string> args);
    void stop();
    // A file or argument as the server, a Unix program, names it; the CA file it reports as the
    // tests name it.
    static std::string server_file(const std::filesystem::path& file);
    static std::string server_argument(const std::string& arg);
    static std::string local_file(const std::string& server_file);
    // Makes the system's HTTP client trust the server's CA, where it only trusts a store.
    static void trust(const std::string& ca_file);

    TempDir dir_;
    pid_t pid_ = -1;
    // Our end of the server's standard input, held by this process alone: the server ends once it
    // closes, however this process ends. A pipe's writing end on Linux, a loopback socket (a
    // SOCKET) under Wine; -1 when there is none.
    std::intptr_t lifeline_ = -1;
    int http_port_ = 0;
    int https_port_ = 0;
    std::string ca_file_;
};

}  // namespace velmarinx::testing
