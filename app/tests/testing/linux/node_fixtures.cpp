/*
 * Builds the Node.js archives the tests install from and puts a mirror server in front of them. An
 * archive comes from running a Python script, which prints the file's digest; the shared variant
 * is built on first use, kept in a folder beside the binaries and digested again on each call.
 * NodeMirror hands such a file to its own FixtureServer and turns route names into addresses on
 * it.
 */
#include "testing/linux/node_fixtures.hpp"

#include <unistd.h>

#include <stdexcept>

#include "support/sha256.hpp"
#include "testing/linux/run_program.hpp"

namespace velmarinx::testing {
namespace {

// Cuts line ends and blanks from the end alone, so "ab12 \r\n" gives "ab12"; text made of nothing
// else becomes empty.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The builder's option for `kind` ("" for the good archive), which also names the shared file.
std::string kind_option(ArchiveKind kind) {
    switch (kind) {
        case ArchiveKind::Good:
            return "";
        case ArchiveKind::WithoutNode:
            return "without-node";
        case ArchiveKind::BrokenNode:
            return "broken-node";
        case ArchiveKind::WithoutNpm:
            return "without-npm";
        case ArchiveKind::LooseModes:
            return "loose-modes";
        case ArchiveKind::EscapingEntry:
            return "escaping-entry";
    }
    throw std::logic_error("unknown archive kind");
}

}  // namespace

FixtureArchive build_node_archive(const std::filesystem::path& file, ArchiveKind kind) {
    std::filesystem::path script =
        std::filesystem::path(VELMARINX_SOURCE_DIR) / "tests/fixtures/node_archive.py";
    std::vector<std::string> args{script.string(), file.string()};
    // Good passes no option; WithoutNpm, for example, passes "--without-npm".
    if (std::string option = kind_option(kind); !option.empty()) args.push_back("--" + option);
    ProgramRun run = run_program(VELMARINX_PYTHON3, args);
    if (run.exit_code != 0) throw std::runtime_error("node_archive.py failed: " + run.err);
    return {file, trimmed(run.out)};
}

FixtureArchive shared_node_archive(ArchiveKind kind) {
    std::filesystem::path folder = std::filesystem::path(VELMARINX_BIN_DIR).parent_path() / "test-fixtures";
    std::string option = kind_option(kind);
    std::filesystem::path file =
        folder / (option.empty() ? "node-archive.tar.xz" : "node-archive-" + option + ".tar.xz");
    if (!std::filesystem::exists(file)) {
        // Built under a name of this process and renamed into place, so a parallel test process
        // sees either no archive or a whole one.
        std::filesystem::create_directories(folder);
        // The process id keeps two builders off each other's file, as in
        // "node-archive.tar.xz.4711". It lies in the same folder as the target, so the rename
        // stays within one file system and replaces the name in one step.
        std::filesystem::path partial = file;
        partial += "." + std::to_string(getpid());
        build_node_archive(partial, kind);
        std::filesystem::rename(partial, file);
    }
    // Taken from the file itself, since a call that finds the archive already there has no builder
    // output to read the digest from.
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
