#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/loopback_host.hpp"

namespace velmarinx {
namespace {

// A host is judged by where a browser would connect, in every spelling a browser accepts for it.
TEST(LoopbackHost, EverySpellingABrowserConnectsToThisMachineByIsRecognised) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"localhost", true},
        {"LocalHost", true},
        {"localhost.", true},
        {"app.localhost", true},
        {"127.0.0.1", true},
        {"127.1.2.3", true},
        {"127.1", true},
        {"127.0.0.1.", true},
        {"2130706433", true},
        {"0x7f000001", true},
        {"0X7F000001", true},
        {"0177.0.0.1", true},
        {"017700000001", true},
        {"0x7f.1", true},
        {"0.0.0.0", true},
        {"0", true},
        {"%31%32%37.0.0.1", true},
        {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.0.0.1", true},  // full-width digits
        {"127\xE3\x80\x82"
         "0\xE3\x80\x82"
         "0\xE3\x80\x82"
         "1",
         true},                       // ideographic full stops
        {"local\xC2\xADhost", true},  // a soft hyphen, dropped
        {"::1", true},
        {"[::1]", true},
        {"[0:0:0:0:0:0:0:1]", true},
        {"[::]", true},
        {"[::ffff:127.0.0.1]", true},
        {"[::ffff:7f00:1]", true},
        {"[::FFFF:7F00:0001]", true},
        {"[::ffff:0.0.0.0]", true},
        {"localhost.test", false},
        {"localhost..", false},
        {"mylocalhost", false},
        {"128.0.0.1", false},
        {"0x80000001", false},
        {"2130706433.example", false},
        {"0.0.0.1", false},
        {"0177.0.0.08", false},
        {"1.127.0.0.1", false},
        {"256.0.0.1", false},
        {"4294967296", false},
        {"example.com", false},
        {"", false},
        {"[::2]", false},
        {"[::1", false},
        {"[::ffff:128.0.0.1]", false},
        {"[::127.0.0.1]", false},
        {"[::ffff:127.0.0.01]", false},
        {"\xF0\x9D\x9F\x8F\xF0\x9D\x9F\x90\xF0\x9D\x9F\x95.0.0.1", false},  // mathematical digits
    };
    for (const auto& [host, loopback] : cases)
        EXPECT_EQ(is_loopback_host(host), loopback) << host;
}

// A guard asks about a name it cannot map to ASCII here: a browser's mapping may make it one of
// the loopback spellings.
TEST(LoopbackHost, AGuardAlsoAsksAboutNamesItCannotMap) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"127.0.0.1", true},
        {"[::ffff:7f00:1]", true},
        {"\xF0\x9D\x9F\x8F\xF0\x9D\x9F\x90\xF0\x9D\x9F\x95.0.0.1", true},
        {"b\xC3\xBC"
         "cher.example",
         true},
        {"example.com", false},
        {"0x80000001", false},
        {"%FF.example", false},
    };
    for (const auto& [host, asked] : cases)
        EXPECT_EQ(may_be_loopback_host(host), asked) << host;
}

}  // namespace
}  // namespace velmarinx
