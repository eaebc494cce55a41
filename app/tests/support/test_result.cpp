#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/result.hpp"

namespace velmarinx {
namespace {

Result<int> parse_digit(char c) {
    if (c < '0' || c > '9') return Failure{std::string("not a digit: ") + c};
    return c - '0';
}

Result<void> require_even(int n) {
    if (n % 2 != 0) return Failure{"odd"};
    return {};
}

TEST(Result, CarriesTheValueOrTheErrorThatTookItsPlace) {
    auto seven = parse_digit('7');
    ASSERT_TRUE(seven.ok());
    EXPECT_EQ(seven.value(), 7);
    EXPECT_EQ(*seven, 7);

    auto letter = parse_digit('x');
    ASSERT_FALSE(letter.ok());
    EXPECT_FALSE(letter);
    EXPECT_EQ(letter.error(), "not a digit: x");
    EXPECT_EQ(letter.value_or(-1), -1);
}

TEST(Result, VoidResultIsSuccessUnlessAFailureWasGiven) {
    EXPECT_TRUE(require_even(4).ok());
    auto odd = require_even(3);
    ASSERT_FALSE(odd.ok());
    EXPECT_EQ(odd.error(), "odd");
    EXPECT_TRUE(Result<void>::success().ok());
    EXPECT_EQ(Result<void>::failure("x").error(), "x");
}

TEST(Result, HoldsMoveOnlyValuesAndTypedErrors) {
    Result<std::unique_ptr<int>> owned(std::make_unique<int>(5));
    std::unique_ptr<int> taken = std::move(owned).value();
    EXPECT_EQ(*taken, 5);

    enum class Kind { Timeout, Refused };
    Result<std::string, Kind> refused(Failure<Kind>{Kind::Refused});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), Kind::Refused);
}

}  // namespace
}  // namespace velmarinx
