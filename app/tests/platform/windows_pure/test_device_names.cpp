/*
 * Checks by table which single path components count as reserved Windows device names. The name is
 * judged by what stands before its first dot, with letter case and spaces at its end ignored, so
 * an extension does not make a device name ordinary.
 */
#include <gtest/gtest.h>

#include "platform/windows_pure/device_names.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct DeviceNameCase {
    std::string label;
    std::string part;
    bool device;
};

class WindowsDeviceName : public ::testing::TestWithParam<DeviceNameCase> {};

TEST_P(WindowsDeviceName, IsTheStemBeforeTheFirstDotInAnyCase) {
    EXPECT_EQ(windows::is_device_name(GetParam().part), GetParam().device);
}

// "COM1 .log" is cut to "COM1 " and then to COM1, a device. COM and LPT take exactly one digit,
// where superscript one (the UTF-8 bytes C2 B9) counts but superscript four does not; ".con" has
// nothing before its dot and is ordinary.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsDeviceName,
    ::testing::Values(
        DeviceNameCase{"Nul", "NUL", true}, DeviceNameCase{"LowerCon", "con", true},
        DeviceNameCase{"MixedPrn", "pRn", true}, DeviceNameCase{"AuxWithExtension", "aux.txt", true},
        DeviceNameCase{"TwoExtensions", "Nul.tar.gz", true},
        DeviceNameCase{"SpacesBeforeTheExtension", "COM1 .log", true},
        DeviceNameCase{"FinalSpace", "lpt2 ", true}, DeviceNameCase{"ComZero", "COM0", true},
        DeviceNameCase{"LptNine", "lpt9.dat", true}, DeviceNameCase{"SuperscriptOne", "COM\xC2\xB9", true},
        DeviceNameCase{"ConsoleInput", "CONIN$", true}, DeviceNameCase{"ConsoleOutput", "conout$.txt", true},
        DeviceNameCase{"Longer", "console", false}, DeviceNameCase{"Nullable", "nullable.txt", false},
        DeviceNameCase{"ComAlone", "COM", false}, DeviceNameCase{"ComTen", "COM10", false},
        DeviceNameCase{"ComLetter", "COMx", false}, DeviceNameCase{"Prefixed", "xNUL", false},
        DeviceNameCase{"ExtensionOnly", ".con", false}, DeviceNameCase{"SpaceInside", "N UL", false},
        DeviceNameCase{"SuperscriptFour", "LPT\xE2\x81\xB4", false}, DeviceNameCase{"Empty", "", false}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
