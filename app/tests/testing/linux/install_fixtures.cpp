/*
 * Builds archives into a folder shared by the test processes and serves them from one loopback
 * server. Constructing InstallServers builds whatever is missing before the server gets its
 * routes, so the first test to need it pays for npm pack and the archive script. The address
 * methods afterwards only put URLs together and contact nothing. The remaining functions prepare
 * the environment and PATH folder for running a real npm.
 */
#include "testing/linux/install_fixtures.hpp"

#include <unistd.h>

#include <stdexcept>

#include "support/sha256.hpp"
#include "testing/linux/run_program.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx::testing {
namespace {

namespace fs = std::filesystem;

fs::path shared_fixture_folder() {
    fs::path folder = fs::path(VELMARINX_BIN_DIR).parent_path() / "test-fixtures";
    fs::create_directories(folder);
    return folder;
}

// Builds `file` with `build(partial)` under a name of this process and renames it into place, so
// a parallel test process sees either no file or a whole one.
template <class Build>
void build_once(const fs::path& file, Build build) {
    // An existing file is taken as it is, so after a change to a fixture's source the built file
    // must be deleted by hand to be made anew.
    if (fs::exists(file)) return;
    fs::path partial = file;
    partial += "." + std::to_string(getpid());
    build(partial);
    // Both names lie in one folder, so the rename replaces in a single step. When two processes
    // build at once, the later rename wins; when build() throws, the final name stays absent and
    // the next call tries again.
    fs::rename(partial, file);
}

Json file_route(const fs::path& file) {
    return Json{{"bodyFile", file.string()}, {"headers", {{"Content-Type", "application/octet-stream"}}}};
}

}  // namespace

fs::path shared_velmarin_tarball() {
    const fs::path file = shared_fixture_folder() / "velmarin-1.4.2.tgz";
    build_once(file, [](const fs::path& partial) {
        TempDir work;
        const fs::path source = fs::path(VELMARINX_SOURCE_DIR) / "tests/fixtures/velmarin_package";
        ProgramRun run = run_program(
            "/usr/bin/env",
            {"npm", "pack", "--silent", "--pack-destination", work.path().string(), source.string()},
            {{"npm_config_cache", (work / "cache").string()},
             {"npm_config_userconfig", (work / "npmrc").string()},
             {"npm_config_update_notifier", "false"}});
        if (run.exit_code != 0) throw std::runtime_error("npm pack failed: " + run.err);
        // npm names the tarball after the package's name and version, so this name has to follow
        // the version in the fixture's package.json.
        fs::rename(work / "velmarin-1.4.2.tgz", partial);
    });
    return file;
}

FixtureArchive shared_git_archive(bool with_git) {
    const fs::path file =
        shared_fixture_folder() / (with_git ? "git-archive.tar.xz" : "git-archive-without-git.tar.xz");
    build_once(file, [&](const fs::path& partial) {
        std::vector<std::string> args{std::string(VELMARINX_SOURCE_DIR) + "/tests/fixtures/git_archive.py",
                                      partial.string()};
        if (!with_git) args.push_back("--without-git");
        ProgramRun run = run_program(VELMARINX_PYTHON3, args);
        if (run.exit_code != 0) throw std::runtime_error("git_archive.py failed: " + run.err);
    });
    // Computed from the finished file on each call, so it fits the archive whichever process built
    // it.
    auto digest = sha256_file_hex(file);
    if (!digest) throw std::runtime_error("cannot read " + file.string());
    return {file, *digest};
}

// Both archives are served under the same file name and differ only in the folder, so a client
// switches to the other one by its base address alone.
InstallServers::InstallServers()
    : server_(Json{{"/git/" + kGitArchiveName, file_route(shared_git_archive().file)},
                   {"/git/bad/" + kGitArchiveName, file_route(shared_git_archive(false).file)}},
              60, {"--npm-tarball", shared_velmarin_tarball().string()}),
      closed_port_(closed_port()) {}

std::string InstallServers::registry(const std::string& mode) const {
    return server_.http_url("/npm/" + mode);
}

// answering(404, "/x") gives the path "/status/404/x".
std::string InstallServers::answering(int status, const std::string& tail) const {
    return server_.http_url("/status/" + std::to_string(status) + tail);
}

std::string InstallServers::hanging(const std::string& tail) const {
    return server_.http_url("/stall-head" + tail);
}

std::string InstallServers::closed(const std::string& tail) const {
    return "http://127.0.0.1:" + std::to_string(closed_port_) + tail;
}

std::string InstallServers::git_storage() const {
    return server_.http_url("/git");
}

std::vector<std::string> InstallServers::requests() const {
    std::vector<std::string> paths;
    for (const Json& request : server_.requests())
        paths.push_back(request.at("path").get<std::string>());
    return paths;
}

std::map<std::string, std::string> sandboxed_npm_variables(const fs::path& root) {
    return {{"npm_config_prefix", (root / "npm-prefix").string()},
            {"npm_config_cache", (root / "npm-cache").string()},
            {"npm_config_userconfig", (root / "npmrc").string()},
            {"npm_config_fetch_retries", "0"},
            {"npm_config_audit", "false"},
            {"npm_config_fund", "false"},
            {"npm_config_update_notifier", "false"},
            {"npm_config_allow_scripts", "velmarin"}};
}

// Use a fresh folder and name each tool once: create_symlink throws when the link already exists.
// It does not check its target, so a tool absent from /usr/bin leaves a dangling link.
fs::path system_tools_folder(const fs::path& folder, const std::vector<std::string>& tools) {
    fs::create_directories(folder);
    for (const std::string& tool : tools)
        fs::create_symlink(fs::path("/usr/bin") / tool, folder / tool);
    return folder;
}

}  // namespace velmarinx::testing
