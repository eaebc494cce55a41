#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "commands/toolkit/install_lock.hpp"
#include "reliability/linux/invoke_sandbox.hpp"
#include "testing/linux/node_fixtures.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Operations started at the same time from separate copies of the program, each through the
// program's own command path: installs and uninstalls take turns, saves of the configuration
// merge one after the other.
class Concurrency : public testing::WithNodeMirror<testing::InvokeSandbox> {
  protected:
    void SetUp() override {
        profile = {{"caFile", mirror_->ca_file()}, {"nodeArchiveSha256", archive_->sha256}};
    }

    std::future<testing::ProgramRun> start(const std::string& command, const Json& args) {
        // The profile is written by the caller's thread before the program starts.
        return std::async(std::launch::async, [this, command, args] { return invoke(command, args); });
    }

    Json install_args(const std::string& route) const {
        return {{"mirror", mirror_->base(route)}, {"method", "direct"}};
    }

    // The fake npm's calls of `subcommand` ("install", "uninstall"), in the order they started.
    std::vector<testing::FakeCall> npm_calls(const std::string& subcommand) const {
        std::vector<testing::FakeCall> found;
        for (auto& call : fake.calls())
            if (call.name == "npm" && !call.argv.empty() && call.argv.front() == subcommand)
                found.push_back(std::move(call));
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a.start_ms < b.start_ms; });
        return found;
    }

    // Whether `later` started only once `earlier` had ended.
    static bool one_after_the_other(const testing::FakeCall& earlier, const testing::FakeCall& later) {
        return earlier.end_ms.has_value() && later.start_ms >= *earlier.end_ms;
    }

    bool new_node_in_place() const {
        std::error_code ignored;
        return fs::exists(node_folder() / "bin/node", ignored) &&
               fs::exists(node_folder() / "bin/npm", ignored) &&
               !fs::exists(node_folder() / "old-marker", ignored) &&
               !fs::exists(node_folder().parent_path() / ".nodejs-staging", ignored) &&
               !fs::exists(node_folder().parent_path() / ".nodejs-retired", ignored);
    }
};

TEST_F(Concurrency, AnInstallWaitsWhileAnotherCopyHoldsTheInstallLock) {
    std::optional held{lock_install_operations(*context().os.folders).value()};
    const std::size_t requests_before = mirror_->requests().size();
    auto install = start("install_node", install_args("good"));
    EXPECT_EQ(install.wait_for(1500ms), std::future_status::timeout);
    EXPECT_EQ(mirror_->requests().size(), requests_before);
    EXPECT_TRUE(old_node_intact());
    held.reset();
    auto run = install.get();
    EXPECT_EQ(testing::answer_line(run), "ok null") << run.out << run.err;
    EXPECT_TRUE(new_node_in_place());
}

TEST_F(Concurrency, TwoInstallsAtOnceBothSucceedOneAfterTheOther) {
    const std::size_t requests_before = mirror_->requests().size();
    auto first = start("install_node", install_args("late"));
    auto second = start("install_node", install_args("late"));
    auto one = first.get();
    auto two = second.get();
    EXPECT_EQ(testing::answer_line(one), "ok null") << one.out << one.err;
    EXPECT_EQ(testing::answer_line(two), "ok null") << two.out << two.err;
    EXPECT_EQ(mirror_->requests().size(), requests_before + 2);
    EXPECT_TRUE(new_node_in_place());
    EXPECT_EQ(testing::read_file(user_path_file()),
              "PATH=" + (node_folder() / "bin").string() + ":${PATH}\n");
}

TEST_F(Concurrency, AnUninstallDuringAnInstallWaitsForItAndThenRemovesWhatItInstalled) {
    // An npm cache the user has. The machine's own npm, which the machine's PATH offers, may
    // make one during the install or not, as far as it gets within its time limit; with one in
    // place the uninstall's answer is the same every time.
    fs::create_directories(home() / ".npm/_cacache");
    const std::size_t requests_before = mirror_->requests().size();
    auto install = start("install_node", install_args("late"));
    // The install holds the lock and waits for the mirror's answer while the uninstall starts.
    ASSERT_TRUE(testing::eventually([&] { return mirror_->requests().size() > requests_before; }));
    auto uninstall = invoke("uninstall_components",
                            {{"uninstallVelmarin", false}, {"uninstallNode", true}, {"uninstallGit", false}});
    auto installed = install.get();
    EXPECT_EQ(testing::answer_line(installed), "ok null") << installed.out << installed.err;
    EXPECT_EQ(testing::answer_line(uninstall),
              "ok " + Json("Node.js directory removed: " + node_folder().string() +
                           "\nnpm cache directory removed.")
                          .dump())
        << uninstall.out << uninstall.err;
    // Had the uninstall not waited, it would have removed the old Node.js and the install would
    // have put the new one in place afterwards.
    std::error_code ignored;
    EXPECT_FALSE(fs::exists(node_folder(), ignored));
    EXPECT_FALSE(fs::exists(node_folder().parent_path() / ".nodejs-staging", ignored));
    EXPECT_FALSE(fs::exists(node_folder().parent_path() / ".nodejs-retired", ignored));
    EXPECT_EQ(testing::read_file(user_path_file()).find(node_folder().string()), std::string::npos);
}

TEST_F(Concurrency, AnInstallDuringAnUninstallWaitsForItAndThenInstalls) {
    // The uninstall holds the lock while Velmarin's package removal takes its time.
    fake.on("npm uninstall", {{"delayMs", 2000}});
    auto uninstall = start("uninstall_components",
                           {{"uninstallVelmarin", true}, {"uninstallNode", true}, {"uninstallGit", false}});
    ASSERT_TRUE(testing::eventually([&] { return !npm_calls("uninstall").empty(); }));
    auto installed = invoke("install_node", install_args("good"));
    auto uninstalled = uninstall.get();
    EXPECT_EQ(testing::answer_line(installed), "ok null") << installed.out << installed.err;
    EXPECT_NE(testing::answer_line(uninstalled).find("Node.js directory removed: "), std::string::npos)
        << uninstalled.out << uninstalled.err;
    // Had the install not waited, the uninstall would have removed what it put in place.
    EXPECT_TRUE(new_node_in_place());
    EXPECT_NE(testing::read_file(user_path_file()).find(node_folder().string()), std::string::npos);
}

TEST_F(Concurrency, TwoVelmarinInstallsAtOnceBothSucceedOneAfterTheOther) {
    prepare_velmarin_install();
    // Each npm install takes its time, so that two at once would overlap.
    fake.on("npm install", {{"delayMs", 1000}});
    const Json args = {{"mirror", "http://127.0.0.1:9/npm/"}};
    auto first = start("install_velmarin", args);
    auto second = start("install_velmarin", args);
    for (auto* install : {&first, &second}) {
        auto run = install->get();
        EXPECT_EQ(testing::answer_line(run), R"(ok {"version":"2026.3.1"})") << run.out << run.err;
    }
    auto installs = npm_calls("install");
    ASSERT_EQ(installs.size(), 2u);
    EXPECT_TRUE(one_after_the_other(installs[0], installs[1]));
    // Both write their Git settings file under the same name; the second one's stays, whole.
    EXPECT_EQ(
        testing::read_file(testing::sandbox_private_temp(root.path()) / "brennoch_npm_install.gitconfig"),
        "[url \"https://github.com/\"]\n\tinsteadOf = ssh://git@github.com/\n\tinsteadOf = "
        "git@github.com:\n");
}

TEST_F(Concurrency, AVelmarinInstallDuringAnUninstallWaitsForItAndThenInstalls) {
    prepare_velmarin_install();
    // The uninstall holds the lock while Velmarin's package removal takes its time.
    fake.on("npm uninstall", {{"delayMs", 2000}});
    auto uninstall = start("uninstall_components",
                           {{"uninstallVelmarin", true}, {"uninstallNode", false}, {"uninstallGit", false}});
    ASSERT_TRUE(testing::eventually([&] { return !npm_calls("uninstall").empty(); }));
    auto installed = invoke("install_velmarin", {{"mirror", "http://127.0.0.1:9/npm"}});
    auto uninstalled = uninstall.get();
    EXPECT_EQ(testing::answer_line(installed), R"(ok {"version":"2026.3.1"})")
        << installed.out << installed.err;
    EXPECT_TRUE(testing::answer_line(uninstalled).starts_with("ok ")) << uninstalled.out << uninstalled.err;
    // Had the install not waited, the uninstall would have removed the package it put in place.
    auto removals = npm_calls("uninstall");
    auto installs = npm_calls("install");
    ASSERT_EQ(removals.size(), 1u);
    ASSERT_EQ(installs.size(), 1u);
    EXPECT_TRUE(one_after_the_other(removals[0], installs[0]));
}

TEST_F(Concurrency, SavesAtOnceFromSeveralCopiesAllLandInOneValidFile) {
    // Every onboarding fails, so every copy merges its provider into the file itself.
    fake.on("onboard", {{"exit", 3}});
    constexpr int kCopies = 4;
    std::vector<std::future<testing::ProgramRun>> saves;
    for (int n = 0; n < kCopies; ++n)
        saves.push_back(start("configure_api", {{"provider", "provider-" + std::to_string(n)},
                                                {"apiKey", "sk-" + std::to_string(n)},
                                                {"baseUrl", "https://x"},
                                                {"model", ""}}));
    for (auto& save : saves) {
        auto run = save.get();
        EXPECT_EQ(testing::answer_line(run), "ok null") << run.out << run.err;
    }
    Json config = Json::parse(testing::read_file(config_file()));
    EXPECT_EQ(config["models"]["providers"]["old"]["apiKey"], "sk-old");
    for (int n = 0; n < kCopies; ++n)
        EXPECT_EQ(config["models"]["providers"]["provider-" + std::to_string(n)]["apiKey"],
                  "sk-" + std::to_string(n));
    struct stat info {};
    ASSERT_EQ(::stat(config_file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(config_file().parent_path()))
        beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"velmarin.json"});
}

}  // namespace
}  // namespace velmarinx
