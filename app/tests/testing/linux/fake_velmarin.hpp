#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/json.hpp"

namespace velmarinx::testing {

// One run of the fake's programs, as its call log shows it.
struct FakeCall {
    std::string name;               // "velmarin" or "npm"
    std::vector<std::string> argv;  // the arguments, exactly as they arrived
    int pid = 0;
    double start_ms = 0;           // wall clock, ms
    std::optional<double> end_ms;  // none while it runs, or when it was ended from outside
    std::optional<int> exit_code;
    // npm only: the registry its environment named (npm_config_registry), if any.
    std::optional<std::string> registry;
};

// The fake Velmarin command line of tests/fixtures/fake_velmarin: the programs "velmarin" and
// "npm" in bin_dir(), which a test puts on the PATH of the program under test, with their state
// in a folder of `root`. Its gateway serves real HTTP on `port`. Dropping it ends every process
// the fake started (servers, hanging calls, grandchildren), so nothing outlives the test.
class FakeVelmarin {
  public:
    FakeVelmarin(const std::filesystem::path& root, std::uint16_t port, int lifetime_ms = 60000);
    ~FakeVelmarin();
    FakeVelmarin(const FakeVelmarin&) = delete;
    FakeVelmarin& operator=(const FakeVelmarin&) = delete;

    const std::filesystem::path& bin_dir() const { return bin_; }
    const std::filesystem::path& state_dir() const { return state_; }
    std::uint16_t port() const { return port_; }

    // What the subcommand `key` ("gateway start", "doctor", "npm view", ...) does from now on:
    // one behaviour object, or a list whose n-th entry answers the n-th call.
    FakeVelmarin& on(const std::string& key, const Json& behaviour);
    // Takes `program` ("velmarin" or "npm") off bin_dir().
    void remove(const std::string& program);

    std::vector<FakeCall> calls() const;
    // The calls of the fake's velmarin alone.
    std::vector<FakeCall> velmarin_calls() const;
    // The calls of the fake's velmarin, each as its arguments joined by blanks.
    std::vector<std::string> velmarin_commands() const;
    // The gateway processes serving now (or about to): {"mode": "service"|"foreground", "port"}.
    std::vector<int> server_pids() const;
    // What "config set" stored.
    Json stored_config() const;

    // Ends every process of the fake and waits for them to be gone; true when none is left.
    bool end_all();
    // The processes of the fake still running.
    std::vector<int> running_processes() const;

  private:
    void write_behaviour() const;

    std::filesystem::path bin_;
    std::filesystem::path state_;
    std::uint16_t port_;
    int lifetime_ms_;
    Json commands_ = Json::object();
};

// A loopback port free on both 127.0.0.1 and ::1 when asked (bound and released).
std::uint16_t free_gateway_port();

// Whether anything accepts TCP connections on the port, on 127.0.0.1 or on ::1.
bool port_listening(std::uint16_t port);

// Children of this process that have ended but were never reaped.
std::vector<int> zombie_children();

// A listener on 127.0.0.1 (and ::1 when `both`) that accepts connections into its backlog and
// never answers: another program holding the port, or a gateway that hangs.
class SilentListener {
  public:
    explicit SilentListener(std::uint16_t port, bool both = true);
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

  private:
    std::vector<int> fds_;
};

}  // namespace velmarinx::testing
