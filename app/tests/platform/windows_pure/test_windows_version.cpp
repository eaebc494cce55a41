/*
 * Checks how a stored build number and an optional major version become one text such as "10
 * (19045)". The build decides first, and the stored major is used only when the build does not
 * read as 22000 or more.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/windows_pure/windows_version.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct WindowsVersionCase {
    std::string label;
    std::string build;
    // Windows 11 still stores 10 as its major, which is why the build has to outrank it. Without a
    // value the text falls back to 0.
    std::optional<std::uint64_t> stored_major;
    std::string text;
};

class WindowsVersionText : public ::testing::TestWithParam<WindowsVersionCase> {};

TEST_P(WindowsVersionText, IsElevenFromBuild22000OnElseTheStoredMajor) {
    EXPECT_EQ(windows::windows_version_text(GetParam().build, GetParam().stored_major), GetParam().text);
}

// 21999 and 22000 are the two sides of the switch. One plus sign and leading zeros still read as a
// number, while a second plus, a blank, a minus or a trailing letter do not. 18446744073709551615
// is the largest 64-bit value, so one more no longer reads and the stored 10 is shown.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsVersionText,
    ::testing::Values(
        WindowsVersionCase{"windows_11", "22631", 10, "11 (22631)"},
        WindowsVersionCase{"first_windows_11_build", "22000", 10, "11 (22000)"},
        WindowsVersionCase{"windows_10", "19045", 10, "10 (19045)"},
        WindowsVersionCase{"last_build_below", "21999", 10, "10 (21999)"},
        WindowsVersionCase{"eleven_without_a_stored_major", "22631", std::nullopt, "11 (22631)"},
        WindowsVersionCase{"no_build_and_no_stored_major", "", std::nullopt, "0 ()"},
        WindowsVersionCase{"no_build", "", 10, "10 ()"},
        // The build number is shown as stored; it counts when it reads as a decimal number.
        WindowsVersionCase{"plus_sign", "+22631", 10, "11 (+22631)"},
        WindowsVersionCase{"leading_zeros", "0022631", 10, "11 (0022631)"},
        WindowsVersionCase{"largest_64_bit_number", "18446744073709551615", 10, "11 (18446744073709551615)"},
        WindowsVersionCase{"past_64_bits", "18446744073709551616", 10, "10 (18446744073709551616)"},
        WindowsVersionCase{"two_plus_signs", "++22631", 10, "10 (++22631)"},
        WindowsVersionCase{"plus_alone", "+", 10, "10 (+)"},
        WindowsVersionCase{"not_trimmed", " 22631", 10, "10 ( 22631)"},
        WindowsVersionCase{"trailing_letter", "22631a", 6, "6 (22631a)"},
        WindowsVersionCase{"minus_sign", "-22631", 10, "10 (-22631)"}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
