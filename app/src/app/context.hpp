#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/clock.hpp"
#include "app/endpoints.hpp"
#include "platform/os_layer.hpp"
#include "platform/system_info.hpp"
#include "support/http_client.hpp"

namespace velmarinx {

// The running application as a command sees it: never taken from a call's arguments.
struct ApplicationHandle {
    std::string version;
    // Where the shipped archives live (resources/node, resources/git).
    std::filesystem::path resources_dir;
};

// Velmarin's local gateway listens on this port of the loopback addresses.
inline constexpr std::uint16_t kGatewayPort = 18789;

// Time limits of waits and pauses. Production uses the limits as written; the test profile
// scales them down so a test of a 600-second limit takes a moment.
struct TimeLimits {
    double scale = 1.0;
    // The shortest a scaled limit gets (a limit shorter than this as written stays as written), for
    // tests whose children must finish their work under a limit: a busy machine can take seconds
    // to start a Node.js program, however small the scale. Zero lets every limit scale freely, as
    // a test needs that runs a limit out with a child that never ends.
    std::chrono::milliseconds floor{0};

    // A limit a child or a request must stay under.
    std::chrono::milliseconds scaled(std::chrono::milliseconds limit) const {
        return std::max(paused(limit), std::min(limit, floor));
    }

    // A pause between attempts or probes: nothing has to finish within it, so it scales freely.
    std::chrono::milliseconds paused(std::chrono::milliseconds length) const {
        return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(length.count()) * scale));
    }
};

// Everything a command body depends on. Production fills it with the compiled-in constants and
// the real OS layer; tests fill it with fakes and loopback addresses.
struct CommandContext {
    ApplicationHandle app;
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    TimeLimits limits;
    // Environment (PATH), known folders, the stored Paths, the browser, the process runner and
    // the platform's profile. Empty but for the profile by default: production and each test
    // say which ones a body gets.
    OsLayer os;
    // Makes the HTTP clients of the commands; the test profile adds its test CA.
    std::shared_ptr<const HttpClientFactory> http = make_system_http_client_factory();
    // Where the network commands go: the maker's site, the speed-test sites.
    Endpoints endpoints = default_endpoints();
    // The port of Velmarin's gateway: kGatewayPort, except in a test build whose profile moves it
    // so that tests starting gateways can run side by side.
    std::uint16_t gateway_port = kGatewayPort;
    // The OS version and the disks, for the environment checks.
    std::shared_ptr<const SystemInfo> system_info = make_system_info();
    // Test builds only: the SHA-256 a downloaded Node.js archive must have, in place of the
    // pinned digest of the real release, so installs can be tested with a fixture archive.
    std::optional<std::string> node_archive_sha256;
    // Test builds only: the portable Git to install in place of the platform's own release, so
    // that the Git installer can be tested with a fixture archive where no real one exists.
    std::optional<PortableGitRelease> portable_git_release;
};

}  // namespace velmarinx
