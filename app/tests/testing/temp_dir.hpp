#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/environment.hpp"

namespace velmarinx::testing {

// A fresh folder under the system's temporary folder, removed with everything in it when dropped.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Writes an executable script `name` into `folder` (created when missing) and returns its path.
// `body` follows a "#!/bin/sh" line.
std::filesystem::path write_tool(const std::filesystem::path& folder, const std::string& name,
                                 const std::string& body);

// Writes an executable file `name` holding `content` into `folder` (created when missing) and
// returns its path. Left empty, it is what a search for programs finds, for tests in which
// nothing runs it.
std::filesystem::path write_executable(const std::filesystem::path& folder, const std::string& name,
                                       const std::string& content = {});

// Writes `content` to `file`, creating its folder.
void write_file(const std::filesystem::path& file, const std::string& content);
std::string read_file(const std::filesystem::path& file);

// An environment for children and folders that never points at the real user's folders: HOME,
// XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR inside `root`, PATH = `path` (the system's tools by
// default), nothing else.
std::shared_ptr<Environment> sandbox_environment(const std::filesystem::path& root,
                                                 const std::string& path = "/usr/bin:/bin");

// The program's private temporary folder under the sandbox's home (`root`/home): in its cache
// folder, ~/.cache, since the sandbox sets no XDG_CACHE_HOME.
std::filesystem::path sandbox_private_temp(const std::filesystem::path& root);

}  // namespace velmarinx::testing
