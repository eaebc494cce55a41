#include "commands/maintenance/linux/maintenance_fixture.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "support/text.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx::testing {

const std::vector<std::string>& MaintenanceFixture::own_path_entries() {
    static const std::vector<std::string> entries{"/opt/own/bin", "/srv/nodejs-tools/bin"};
    return entries;
}

void MaintenanceFixture::make_data_folder() const {
    write_file(data_folder() / "velmarin.json", R"({"gateway":{"auth":{"token":"abc"}}})");
    write_file(data_folder() / "logs" / "gateway.log", "started\n");
    write_file(own_file(), "mine");
}

void MaintenanceFixture::make_node() const {
    // No npm here: the fake's npm must be the one found.
    write_file(node_folder() / "bin" / "node-placeholder", "x");
    write_file(node_folder() / "lib" / "node_modules" / "velmarin" / "package.json", "{}");
}

void MaintenanceFixture::make_git() const {
    write_file(git_folder() / "cmd" / "git-placeholder", "x");
    write_file(git_folder() / "mingw64" / "bin" / "git-placeholder", "x");
}

void MaintenanceFixture::make_npm_cache() const {
    write_file(npm_cache() / "_cacache" / "index-v5" / "00" / "entry", "x");
}

std::shared_ptr<PathStore> MaintenanceFixture::path_store() const {
    // A context of its own: asking the fixture's would reset its time scale.
    return sandbox_context(root.path()).os.path_store;
}

void MaintenanceFixture::store_user_path() {
    std::vector<std::string> entries{own_path_entries()[0], (node_folder() / "bin").string(),
                                     (git_folder() / "cmd").string(), own_path_entries()[1]};
    ASSERT_TRUE(path_store()->write_user_path(join(entries, ":")).ok());
}

std::vector<std::string> MaintenanceFixture::user_path() {
    StoredPath stored = path_store()->read_user_path();
    if (stored.state != StoredPath::State::Present || stored.value.empty()) return {};
    return split(stored.value, ':');
}

std::vector<std::string> MaintenanceFixture::commands() const {
    std::vector<std::string> lines;
    for (const auto& call : fake.calls()) {
        if (call.name == "npm" && !call.argv.empty() && call.argv[0] == "config") continue;
        std::string line = call.name;
        for (const auto& arg : call.argv)
            line += " " + arg;
        lines.push_back(line);
    }
    return lines;
}

ImmutableFile::ImmutableFile(std::filesystem::path file) : file_(std::move(file)) {
    made_ = set(true);
}

ImmutableFile::~ImmutableFile() {
    if (made_) set(false);
}

bool ImmutableFile::set(bool on) const {
    int fd = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

}  // namespace velmarinx::testing
