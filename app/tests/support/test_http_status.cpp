#include <gtest/gtest.h>

#include "support/http_client.hpp"

namespace velmarinx {
namespace {

TEST(HttpStatus, ReasonPhrases) {
    EXPECT_EQ(status_text(200), "200 OK");
    EXPECT_EQ(status_text(404), "404 Not Found");
    EXPECT_EQ(status_text(418), "418 I'm a teapot");
    EXPECT_EQ(status_text(503), "503 Service Unavailable");
    EXPECT_EQ(status_text(299), "299 <unknown status code>");
    EXPECT_FALSE(reason_phrase(600).has_value());
}

}  // namespace
}  // namespace velmarinx
