#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/linux/gateway_fixture.hpp"

namespace velmarinx::testing {

// A sandboxed machine as the installers leave it, for the update, uninstall and reset commands:
// Velmarin's data folder, the portable Node.js and Git folders, npm's cache, and a user Path that
// holds the installers' entries among the user's own. The fake Velmarin command line supplies
// "velmarin" and "npm".
class MaintenanceFixture : public GatewayFixture {
  protected:
    std::filesystem::path home() const { return root.path() / "home"; }
    std::filesystem::path data_folder() const { return home() / ".velmarin"; }
    std::filesystem::path programs() const { return home() / ".local/share/Programs"; }
    std::filesystem::path node_folder() const { return programs() / "nodejs"; }
    std::filesystem::path git_folder() const { return programs() / "MinGit"; }
    std::filesystem::path npm_cache() const { return home() / ".npm"; }
    // Files of the user's that no step may touch.
    std::filesystem::path own_file() const { return home() / "notes.txt"; }

    // The user's own Path entries, around the installers' ones.
    static const std::vector<std::string>& own_path_entries();

    void make_data_folder() const;
    void make_node() const;
    void make_git() const;
    void make_npm_cache() const;
    // The user Path: own entries, then Node.js's and Git's, then another own one.
    void store_user_path();
    std::vector<std::string> user_path();
    // The user Path's store of the sandbox.
    std::shared_ptr<PathStore> path_store() const;

    // The calls of the fake, each as its program and arguments joined by blanks; npm's prefix
    // queries of the tool search are left out.
    std::vector<std::string> commands() const;
};

// Marks a file immutable (not even root may remove it) for the lifetime of the guard, so that
// the folder holding it resists removal.
class ImmutableFile {
  public:
    explicit ImmutableFile(std::filesystem::path file);
    ~ImmutableFile();
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool made() const { return made_; }

  private:
    bool set(bool on) const;
    std::filesystem::path file_;
    bool made_ = false;
};

}  // namespace velmarinx::testing
