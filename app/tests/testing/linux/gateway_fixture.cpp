/*
 * Runs gateway commands inside a sandbox under the test's temporary folder. The command context is
 * built on first use and then shared by context() and run(), so a change made through the returned
 * reference reaches the next run. TearDown() ends the fake's processes first, as the port and the
 * zombie checks after it can only pass once they are gone.
 */
#include "testing/linux/gateway_fixture.hpp"

#include <thread>

#include "testing/command_call.hpp"
#include "testing/linux/run_program.hpp"
#include "testing/sandbox_context.hpp"

namespace velmarinx::testing {

CommandContext& GatewayFixture::context(double scale, std::chrono::milliseconds floor) {
    if (!context_) {
        context_ = std::make_unique<CommandContext>(sandbox_context(root.path(), fake.bin_dir().string()));
        context_->gateway_port = port;
    }
    // Set on every call, not just the first: calling context() again without arguments puts both
    // defaults back, while other changes to the context stay.
    context_->limits.scale = scale;
    context_->limits.floor = floor;
    return *context_;
}

Outcome GatewayFixture::run(Outcome (*body)(const CommandCall&)) {
    // Uses an existing context directly, since context() would reset the scale and floor the test
    // chose.
    return call_body(body, context_ ? *context_ : context());
}

std::filesystem::path GatewayFixture::config_file() const {
    return root.path() / "home" / ".velmarin" / "velmarin.json";
}

std::vector<std::string> GatewayFixture::opened_urls() const {
    std::vector<std::string> urls;
    std::string text = read_file(root.path() / "opened-urls.txt");
    // "a\nb\n" gives a and b; text after the last newline is left out as an unfinished line.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        urls.push_back(text.substr(start, end - start));
    return urls;
}

std::string GatewayFixture::base_url() const {
    return "http://127.0.0.1:" + std::to_string(port);
}

std::map<std::string, std::string> GatewayFixture::program_environment(
    const std::filesystem::path& profile) const {
    // A user's temporary folder exists: the private folder for the lock files is made in it.
    std::filesystem::create_directories(root / "tmp");
    return {{"VELMARINX_TEST_PROFILE", profile.string()},
            {"HOME", (root / "home").string()},
            {"XDG_DATA_HOME", (root / "home/.local/share").string()},
            {"XDG_CONFIG_HOME", (root / "home/.config").string()},
            {"TMPDIR", (root / "tmp").string()},
            {"PATH", fake.bin_dir().string()},
            {"NVM_BIN", ""},
            {"NVM_DIR", ""},
            {"FNM_DIR", ""}};
}

int GatewayFixture::velmarin(const std::vector<std::string>& args) const {
    return run_program((fake.bin_dir() / "velmarin").string(), args).exit_code;
}

void GatewayFixture::TearDown() {
    EXPECT_TRUE(fake.end_all()) << "processes of the fake outlived the clean-up";
    // A killed process's last threads may still be closing its sockets.
    EXPECT_TRUE(eventually([&] { return !port_listening(port); }))
        << "something still listens on the gateway port";
    EXPECT_TRUE(eventually([] { return zombie_children().empty(); })) << "a child was left unreaped";
}

double elapsed_seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace velmarinx::testing
