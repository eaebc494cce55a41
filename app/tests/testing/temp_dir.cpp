/*
 * Creates and removes the folder a test works in, and fills it with files, runnable scripts and an
 * environment whose folders lie inside a given root. Scripts pass from write_tool() to
 * write_executable(), which writes through write_file() and then sets the mode.
 */
#include "testing/temp_dir.hpp"

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace velmarinx::testing {

TempDir::TempDir() {
#ifdef _WIN32
    // No mkdtemp: a random name, taken only when create_directory made it new.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        auto candidate =
            std::filesystem::temp_directory_path() / ("velmarinx-test-" + std::to_string(random()));
        // Returns false when the folder already exists, so a taken name leads to another attempt
        // instead of sharing someone else's folder.
        if (std::filesystem::create_directory(candidate)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("cannot create a temporary folder");
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "velmarinx-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer, and the
    // real name must be read from that buffer rather than from `pattern`.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
#endif
}

TempDir::~TempDir() {
    // Passing an error code keeps the cleanup calls from throwing on a filesystem error, which
    // inside a destructor would end the whole test program.
    std::error_code ec;
    // Folders a test made read-only or private must still go.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps line feeds as given on Windows too.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    // Catches a failed open as well, since writing to an unopened stream leaves it failed.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // A missing file reads as "", the same as an empty one.
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path write_executable(const std::filesystem::path& folder, const std::string& name,
                                       const std::string& content) {
    auto file = folder / name;
    write_file(file, content);
    // Replaces the whole mode with 0755, whatever the umask left at creation.
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
    return file;
}

std::filesystem::path write_tool(const std::filesystem::path& folder, const std::string& name,
                                 const std::string& body) {
    // A body of "exit 3" becomes "#!/bin/sh\nexit 3\n".
    return write_executable(folder, name, "#!/bin/sh\n" + body + "\n");
}

std::shared_ptr<Environment> sandbox_environment(const std::filesystem::path& root, const std::string& path) {
    std::map<std::string, std::string> variables{
        {"HOME", (root / "home").string()},
        {"XDG_DATA_HOME", (root / "home/.local/share").string()},
        {"XDG_CONFIG_HOME", (root / "home/.config").string()},
        {"TMPDIR", (root / "tmp").string()},
        {"PATH", path},
    };
    // Only the home and temporary folders are created; the XDG ones are just named.
    std::filesystem::create_directories(root / "home");
    std::filesystem::create_directories(root / "tmp");
    return std::make_shared<SnapshotEnvironment>(variables);
}

std::filesystem::path sandbox_private_temp(const std::filesystem::path& root) {
    // Computes the path without creating the folder.
    return root / "home/.cache/velmarinx/tmp";
}

}  // namespace velmarinx::testing
