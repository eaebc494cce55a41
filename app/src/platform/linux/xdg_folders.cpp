#include "platform/linux/xdg_folders.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>
#include "support/result.hpp"

namespace velmarinx {
namespace {

std::optional<std::filesystem::path> home_from_password_database() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

}  // namespace

XdgFolders::XdgFolders(std::shared_ptr<const Environment> environment)
    : environment_(std::move(environment)) {}

std::optional<std::filesystem::path> XdgFolders::home() const {
    auto home = environment_->get("HOME");
    if (home && !home->empty() && home->front() == '/') return std::filesystem::path(*home);
    return home_from_password_database();
}

std::optional<std::filesystem::path> XdgFolders::xdg_or_home(const char* variable,
                                                             const char* fallback) const {
    // The base directory rules ignore a relative value.
    auto value = environment_->get(variable);
    if (value && !value->empty() && value->front() == '/') return std::filesystem::path(*value);
    auto base = home();
    if (!base) return std::nullopt;
    return *base / fallback;
}

std::optional<std::filesystem::path> XdgFolders::data_dir() const {
    return xdg_or_home("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> XdgFolders::config_dir() const {
    return xdg_or_home("XDG_CONFIG_HOME", ".config");
}

Result<std::filesystem::path> XdgFolders::private_temp_dir() const {
    auto tmpdir = environment_->get("TMPDIR");
    std::filesystem::path base = tmpdir && !tmpdir->empty() && tmpdir->front() == '/' ? *tmpdir : "/tmp";
    uid_t uid = ::getuid();
    std::filesystem::path folder = base / ("velmarinx-" + std::to_string(uid));

    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Failure{"cannot create " + folder.string() + ": " + std::strerror(errno)};
    // A shared temporary folder lets anyone create the name first: only a real folder of ours
    // (not a link, not someone else's) is used.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return Failure{"cannot inspect " + folder.string() + ": " + std::strerror(errno)};
    if (!S_ISDIR(info.st_mode) || info.st_uid != uid)
        return Failure{folder.string() + " is not a folder owned by this user"};
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return Failure{"cannot make " + folder.string() + " private: " + std::strerror(errno)};
    return folder;
}

}  // namespace velmarinx
