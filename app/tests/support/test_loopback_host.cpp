#include <gtest/gtest.h>

#include "support/loopback_host.hpp"

namespace velmarinx {
namespace {

TEST(LoopbackHost, LocalhostAndLoopbackAddressesAreRecognised) {
    for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "127.1.2.3", "::1", "[::1]"})
        EXPECT_TRUE(is_loopback_host(host)) << host;
    for (const char* host : {"localhost.test", "128.0.0.1", "example.com", "", "[::2]"})
        EXPECT_FALSE(is_loopback_host(host)) << host;
}

}  // namespace
}  // namespace velmarinx
