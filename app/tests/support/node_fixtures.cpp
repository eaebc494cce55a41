#include "support/node_fixtures.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/run_program.hpp"
#include "support/sha256.hpp"

extern char** environ;

namespace velmarinx::testing {
namespace {

std::filesystem::path fixture_script(const char* name) {
    return std::filesystem::path(VELMARINX_SOURCE_DIR) / "tests" / "fixtures" / name;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace

FixtureArchive build_node_archive(const std::filesystem::path& file, bool with_node) {
    std::vector<std::string> args{fixture_script("node_archive.py").string(), file.string()};
    if (!with_node) args.push_back("--without-node");
    ProgramRun run = run_program(VELMARINX_PYTHON3, args);
    if (run.exit_code != 0) throw std::runtime_error("node_archive.py failed: " + run.err);
    return {file, trimmed(run.out)};
}

FixtureArchive shared_node_archive(bool with_node) {
    std::filesystem::path folder = std::filesystem::path(VELMARINX_BIN_DIR).parent_path() / "test-fixtures";
    std::filesystem::path file =
        folder / (with_node ? "node-archive.tar.xz" : "node-archive-without-node.tar.xz");
    if (!std::filesystem::exists(file)) {
        // Built under a name of this process and renamed into place, so a parallel test process
        // sees either no archive or a whole one.
        std::filesystem::create_directories(folder);
        std::filesystem::path partial = file;
        partial += "." + std::to_string(getpid());
        build_node_archive(partial, with_node);
        std::filesystem::rename(partial, file);
    }
    auto digest = sha256_file_hex(file);
    if (!digest) throw std::runtime_error("cannot read " + file.string());
    return {file, *digest};
}

NodeMirror::NodeMirror(const std::filesystem::path& archive, const std::filesystem::path& request_log)
    : request_log_(request_log) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string python = VELMARINX_PYTHON3;
    std::string script = fixture_script("node_mirror.py").string();
    std::string archive_text = archive.string();
    std::string log_flag = "--request-log";
    std::string log_text = request_log.string();
    std::vector<char*> argv{python.data(),   script.data(),   archive_text.data(),
                            log_flag.data(), log_text.data(), nullptr};
    int rc = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start node_mirror.py");
    }
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line.push_back(c);
    close(out[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) throw std::runtime_error("node_mirror.py did not report its port");
}

NodeMirror::~NodeMirror() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

std::string NodeMirror::base(const std::string& route) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + route;
}

std::vector<std::string> NodeMirror::requests() const {
    std::vector<std::string> paths;
    std::ifstream in(request_log_);
    for (std::string line; std::getline(in, line);)
        paths.push_back(line);
    return paths;
}

}  // namespace velmarinx::testing
