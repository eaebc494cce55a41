#pragma once

#include <optional>
#include <string>

#include "support/json.hpp"

namespace velmarinx {

// Test builds only: a JSON file named by VELMARINX_TEST_PROFILE points the program at loopback
// endpoints, a test CA, scaled-down time limits and a recorder for opened addresses.
struct TestProfile {
    Json endpoints = Json::object();  // name -> address, replacing compiled-in addresses
    std::string ca_file;              // extra CA certificate (PEM) trusted by the HTTP client
    double time_scale = 1.0;          // multiplies every time limit and pause
    long long limit_floor_ms = 0;     // the shortest a scaled limit gets (see TimeLimits::floor)
    std::string opened_urls_file;     // addresses handed to the browser are appended here instead
    Json extra = Json::object();      // any other keys, for the parts of the program that read them
};

// Parses a profile document; throws std::runtime_error with a short reason when it is malformed.
TestProfile parse_test_profile(const std::string& text);

// The profile named by VELMARINX_TEST_PROFILE, or none. Always none in a release build.
std::optional<TestProfile> load_test_profile();

}  // namespace velmarinx
