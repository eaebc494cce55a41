#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/fixture_server.hpp"

namespace velmarinx::testing {

// A stand-in Node.js archive built by tests/fixtures/node_archive.py.
struct FixtureArchive {
    std::filesystem::path file;
    std::string sha256;
};

// What the stand-in archive holds (see node_archive.py).
enum class ArchiveKind {
    Good,
    WithoutNode,    // no bin/node
    BrokenNode,     // a bin/node the kernel refuses to run
    WithoutNpm,     // no bin/npm
    LooseModes,     // every entry writable by everyone and owned by another user
    EscapingEntry,  // one more entry, named to land two folders above the unpacked folder
};

// Builds the archive at `file`.
FixtureArchive build_node_archive(const std::filesystem::path& file, ArchiveKind kind = ArchiveKind::Good);

// The same archive, built once into the build folder and shared by every test process (the
// builder's output is the same every time). Treat the file as read-only.
FixtureArchive shared_node_archive(ArchiveKind kind = ArchiveKind::Good);

// The fixture server with the Node.js mirror routes of tests/fixtures/node_mirror.py serving
// `archive`, over HTTPS with the server's test CA.
class NodeMirror {
  public:
    explicit NodeMirror(const std::filesystem::path& archive);

    // A mirror base whose every path takes that route ("good", "missing", "slow", ...).
    std::string base(const std::string& route) const;
    // The same over plain HTTP.
    std::string http_base(const std::string& route) const;
    // The paths requested so far, in order.
    std::vector<std::string> requests() const;
    const std::string& ca_file() const { return server_.ca_file(); }

  private:
    FixtureServer server_;
};

// A suite's base (over `Base`, e.g. ::testing::Test) that takes the shared stand-in archive and
// starts one mirror serving it for all of the suite's cases: `archive_` and `mirror_` while the
// suite runs.
template <class Base>
class WithNodeMirror : public Base {
  protected:
    static void SetUpTestSuite() {
        archive_ = std::make_unique<FixtureArchive>(shared_node_archive());
        mirror_ = std::make_unique<NodeMirror>(archive_->file);
    }
    static void TearDownTestSuite() {
        mirror_.reset();
        archive_.reset();
    }

    static inline std::unique_ptr<FixtureArchive> archive_;
    static inline std::unique_ptr<NodeMirror> mirror_;
};

}  // namespace velmarinx::testing
