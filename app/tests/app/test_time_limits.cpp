#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "app/context.hpp"
#include "app/test_profile.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

using std::chrono::milliseconds;

struct LimitCase {
    std::string label;
    double scale;
    milliseconds floor;
    milliseconds written;
    milliseconds limit;  // what a child or request is given
    milliseconds pause;  // what a pause of that length lasts
};

class TimeLimitsScaling : public ::testing::TestWithParam<LimitCase> {};

// A limit never drops below the floor (nor rises above what is written), so a child that must
// finish keeps the time a busy machine needs; pauses shrink with the scale alone.
TEST_P(TimeLimitsScaling, KeepLimitsAboveTheFloorAndScalePausesFreely) {
    const LimitCase& c = GetParam();
    const TimeLimits limits{c.scale, c.floor};
    EXPECT_EQ(limits.scaled(c.written), c.limit);
    EXPECT_EQ(limits.paused(c.written), c.pause);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeLimitsScaling,
    ::testing::Values(LimitCase{"production", 1.0, milliseconds(0), milliseconds(30000), milliseconds(30000),
                                milliseconds(30000)},
                      LimitCase{"production_with_a_floor", 1.0, milliseconds(10000), milliseconds(3000),
                                milliseconds(3000), milliseconds(3000)},
                      LimitCase{"no_floor", 0.1, milliseconds(0), milliseconds(30000), milliseconds(3000),
                                milliseconds(3000)},
                      LimitCase{"raised_to_the_floor", 0.1, milliseconds(10000), milliseconds(30000),
                                milliseconds(10000), milliseconds(3000)},
                      LimitCase{"short_limit_kept_as_written", 0.05, milliseconds(10000), milliseconds(3000),
                                milliseconds(3000), milliseconds(150)},
                      LimitCase{"above_the_floor_scaled", 0.5, milliseconds(10000), milliseconds(600000),
                                milliseconds(300000), milliseconds(300000)},
                      LimitCase{"stretched", 4.0, milliseconds(10000), milliseconds(500), milliseconds(2000),
                                milliseconds(2000)}),
    testing::ParamLabel());

TEST(TestProfileLimitFloor, IsReadInMillisecondsAndAbsentMeansNone) {
    EXPECT_EQ(parse_test_profile(R"({"timeScale": 0.1})").limit_floor_ms, 0);
    EXPECT_EQ(parse_test_profile(R"({"timeScale": 0.1, "limitFloorMs": 10000})").limit_floor_ms, 10000);
    for (const char* bad :
         {R"({"limitFloorMs": -1})", R"({"limitFloorMs": 1.5})", R"({"limitFloorMs": "10"})"})
        EXPECT_THROW(parse_test_profile(bad), std::runtime_error) << bad;
}

}  // namespace
}  // namespace velmarinx
