#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/secure_random.hpp"

namespace velmarinx {
namespace {

TEST(SecureRandom, FillsEveryByteAndNeverRepeats) {
    // A read cut short and not continued would leave zeros at the end.
    std::vector<std::uint8_t> first(64 * 1024);
    std::vector<std::uint8_t> second(first.size());
    ASSERT_TRUE(fill_secure_random(first).ok());
    ASSERT_TRUE(fill_secure_random(second).ok());
    EXPECT_NE(first, second);
    // Any 32-byte window of zeros would be a fault, not chance.
    const std::array<std::uint8_t, 32> zeros{};
    for (std::size_t at = 0; at + zeros.size() <= first.size(); at += zeros.size())
        EXPECT_FALSE(std::equal(zeros.begin(), zeros.end(), first.begin() + static_cast<std::ptrdiff_t>(at)))
            << "zeros at " << at;
}

}  // namespace
}  // namespace velmarinx
