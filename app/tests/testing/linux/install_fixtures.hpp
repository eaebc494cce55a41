#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/fixture_server.hpp"
#include "testing/linux/node_fixtures.hpp"

namespace velmarinx::testing {

// The fixture package "velmarin" (tests/fixtures/velmarin_package) packed with `npm pack`, once
// per build folder and shared by every test process. Treat the file as read-only.
std::filesystem::path shared_velmarin_tarball();

// A stand-in portable Git archive (tests/fixtures/git_archive.py), shared the same way.
FixtureArchive shared_git_archive(bool with_git = true);

// One loopback server for an install of Velmarin: the npm registry of the fixture package
// (tests/fixtures/npm_registry.py), the GitHub stand-in and its proxies (the server's /status/,
// /stall-head routes, or a closed port), and the storage of the portable Git archives.
class InstallServers {
  public:
    InstallServers();

    // A registry address of that mode: "good", "missing", "stall", "fail-N".
    std::string registry(const std::string& mode) const;
    // An address that answers a HEAD request with `status`.
    std::string answering(int status, const std::string& tail = "") const;
    // An address that accepts the request and never answers.
    std::string hanging(const std::string& tail = "") const;
    // An address where nothing listens.
    std::string closed(const std::string& tail = "") const;
    // A folder address under which "/ARCHIVE" serves the good Git archive and "/bad/ARCHIVE" a
    // second, different archive.
    std::string git_storage() const;
    // The paths requested so far, in order.
    std::vector<std::string> requests() const;

    static inline const std::string kGitArchiveName = "MinGit-2.53.0-64-bit.tar.xz";

  private:
    FixtureServer server_;
    int closed_port_;
};

// The variables that keep a real npm on this machine: its global prefix, cache and user
// configuration inside `root`, no retries of failed requests, no audit, no notices, and the
// fixture package's install script allowed to run.
std::map<std::string, std::string> sandboxed_npm_variables(const std::filesystem::path& root);

// A folder of links to the system programs named, for a PATH that holds those and nothing else.
std::filesystem::path system_tools_folder(const std::filesystem::path& folder,
                                          const std::vector<std::string>& tools);

}  // namespace velmarinx::testing
