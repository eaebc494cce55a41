#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/json.hpp"
#include "support/temp_dir.hpp"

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

  private:
    TempDir dir_;
    pid_t pid_ = -1;
    int http_port_ = 0;
    int https_port_ = 0;
    std::string ca_file_;
};

// A loopback port that refuses connections (bound once, then closed).
int closed_port();

}  // namespace velmarinx::testing
