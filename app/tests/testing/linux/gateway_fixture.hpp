#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/command_spec.hpp"
#include "app/context.hpp"
#include "platform/known_folders.hpp"
#include "testing/busy_machine.hpp"
#include "testing/eventually.hpp"
#include "testing/linux/fake_velmarin.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx::testing {

// A test of the gateway commands against the fake Velmarin command line: a sandboxed context
// whose PATH holds only the fake's programs, whose gateway port is a free one of its own, and
// whose pauses and limits run at `scale`. Afterwards no process of the fake is left, nothing
// listens on the port, and no child of this test is left unreaped.
class GatewayFixture : public ::testing::Test {
  protected:
    TempDir root;
    std::uint16_t port = free_gateway_port();
    FakeVelmarin fake{root.path(), port};

    // The context the commands run with, its pauses and limits at `scale` from now on, no limit
    // below `floor` (kLimitsRunOut for a test whose child never ends); change it before calling
    // run(), which takes it as it stands (at 0.5 and the busy machine's floor when never asked for).
    CommandContext& context(double scale = 0.5, std::chrono::milliseconds floor = kBusyMachineFloor);
    Outcome run(Outcome (*body)(const CommandCall&));

    // Velmarin's configuration file in the sandboxed home.
    std::filesystem::path config_file() const;
    // The addresses handed to the browser, in order.
    std::vector<std::string> opened_urls() const;
    std::string base_url() const;
    // The environment a real program of ours runs with against the fake: the sandboxed home and
    // XDG folders, the fake's programs alone on PATH, no version manager, the test profile `profile`.
    std::map<std::string, std::string> program_environment(const std::filesystem::path& profile) const;
    // Runs the fake's velmarin directly, as a user would.
    int velmarin(const std::vector<std::string>& args) const;

    void TearDown() override;

  private:
    std::unique_ptr<CommandContext> context_;
};

// A profile without a home folder: Velmarin's data folder cannot be determined. The private
// temporary folder is `temp` when given, as a cache folder named apart from the home would give it.
class NoHomeFolders final : public KnownFolders {
  public:
    explicit NoHomeFolders(std::optional<std::filesystem::path> temp = std::nullopt)
        : temp_(std::move(temp)) {}
    std::optional<std::filesystem::path> home() const override { return std::nullopt; }
    std::optional<std::filesystem::path> data_dir() const override { return std::nullopt; }
    std::optional<std::filesystem::path> config_dir() const override { return std::nullopt; }
    Result<std::filesystem::path> private_temp_dir() const override {
        if (temp_) return *temp_;
        return Failure{"no home folder"};
    }

  private:
    std::optional<std::filesystem::path> temp_;
};

double elapsed_seconds(std::chrono::steady_clock::time_point since);

}  // namespace velmarinx::testing
