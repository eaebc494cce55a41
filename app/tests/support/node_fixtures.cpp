/*
 * Makes Node.js archives for tests by running a Python script, and pairs each one with its
 * SHA-256. A direct build takes the digest from what the script prints; the shared archive is
 * built only when absent, and its digest is computed from the file.
 */
#include "support/node_fixtures.hpp"

#include <unistd.h>

#include <stdexcept>

#include "support/run_program.hpp"
#include "support/sha256.hpp"

namespace velmarinx::testing {
namespace {

// Strips the line ending that a printed digest carries, which would make it unequal to a computed
// one. Blanks at the front stay.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace

FixtureArchive build_node_archive(const std::filesystem::path& file, bool with_node) {
    std::filesystem::path script =
        std::filesystem::path(VELMARINX_SOURCE_DIR) / "tests/fixtures/node_archive.py";
    std::vector<std::string> args{script.string(), file.string()};
    if (!with_node) args.push_back("--without-node");
    ProgramRun run = run_program(VELMARINX_PYTHON3, args);
    // The script's standard error goes into the exception, as the caller sees nothing else of the
    // run.
    if (run.exit_code != 0) throw std::runtime_error("node_archive.py failed: " + run.err);
    return {file, trimmed(run.out)};
}

FixtureArchive shared_node_archive(bool with_node) {
    std::filesystem::path folder = std::filesystem::path(VELMARINX_BIN_DIR).parent_path() / "test-fixtures";
    std::filesystem::path file =
        folder / (with_node ? "node-archive.tar.xz" : "node-archive-without-node.tar.xz");
    // Two processes may both find the file absent and both build it; the later rename then
    // replaces the earlier file.
    if (!std::filesystem::exists(file)) {
        // Built under a name of this process and renamed into place, so a parallel test process
        // sees either no archive or a whole one.
        std::filesystem::create_directories(folder);
        std::filesystem::path partial = file;
        // Appends to the file name without a separator, so process 4242 builds
        // "node-archive.tar.xz.4242" in the same folder, and the rename stays within one file
        // system.
        partial += "." + std::to_string(getpid());
        build_node_archive(partial, with_node);
        std::filesystem::rename(partial, file);
    }
    // Hashed on every call, because an archive left by another process comes without the digest
    // its builder printed.
    auto digest = sha256_file_hex(file);
    if (!digest) throw std::runtime_error("cannot read " + file.string());
    return {file, *digest};
}

NodeMirror::NodeMirror(const std::filesystem::path& archive)
    : server_(Json::object(), 60, {"--node-archive", archive.string()}) {}

std::string NodeMirror::base(const std::string& route) const {
    return server_.https_url("/node/" + route);
}

std::string NodeMirror::http_base(const std::string& route) const {
    return server_.http_url("/node/" + route);
}

std::vector<std::string> NodeMirror::requests() const {
    std::vector<std::string> paths;
    for (const Json& request : server_.requests())
        paths.push_back(request.at("path").get<std::string>());
    return paths;
}

}  // namespace velmarinx::testing
