#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velmarinx::testing {

// A stand-in Node.js archive built by tests/fixtures/node_archive.py.
struct FixtureArchive {
    std::filesystem::path file;
    std::string sha256;
};

// Builds the archive at `file`; `with_node` false leaves bin/node out.
FixtureArchive build_node_archive(const std::filesystem::path& file, bool with_node = true);

// The same archive, built once into the build folder and shared by every test process (the
// builder's output is the same every time). Treat the file as read-only.
FixtureArchive shared_node_archive(bool with_node = true);

// tests/fixtures/node_mirror.py serving `archive` on a loopback port, for as long as the object
// lives.
class NodeMirror {
  public:
    NodeMirror(const std::filesystem::path& archive, const std::filesystem::path& request_log);
    ~NodeMirror();
    NodeMirror(const NodeMirror&) = delete;
    NodeMirror& operator=(const NodeMirror&) = delete;

    // "http://127.0.0.1:PORT/ROUTE": a mirror base whose every path takes that route.
    std::string base(const std::string& route) const;
    // The paths requested so far, in order.
    std::vector<std::string> requests() const;

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::filesystem::path request_log_;
};

}  // namespace velmarinx::testing
