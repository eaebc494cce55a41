/*
 * Puts a folder in front of a PATH text and compares the whole text that results. One
 * parameterized test reads a table whose rows give the old PATH, the folder, the separator and
 * which of two functions to call. One function adds the folder whatever PATH holds; the other
 * first looks for the folder in PATH's text and returns whether it changed anything. The
 * environment is built anew for each row, so no row sees another's change.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/environment.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

enum class Prepend { Always, UnlessHeld };

struct PrependCase {
    std::string label;
    std::optional<std::string> path;  // none: PATH is not set
    std::string folder;
    char separator;
    Prepend how;
    std::string expected;
};

class PrependToPath : public ::testing::TestWithParam<PrependCase> {};

TEST_P(PrependToPath, PutsTheFolderInFrontOfThePathAsItIs) {
    const PrependCase& c = GetParam();
    std::map<std::string, std::string> variables{{"HOME", "/home/u"}};
    // The guard keeps an unset PATH apart from a set but empty one: without it, the nullopt row
    // would have nothing to dereference.
    if (c.path) variables["PATH"] = *c.path;
    SnapshotEnvironment environment(variables);
    if (c.how == Prepend::Always) {
        prepend_to_path(environment, c.folder, c.separator);
    } else {
        // The expected return value is derived from the row: in absent_is_added the expected text
        // differs from the old PATH, giving true, while in held_in_the_same_case_is_left_alone the
        // two are equal, giving false. An unset PATH counts as empty text.
        EXPECT_EQ(prepend_to_path_unless_held(environment, c.folder, c.separator),
                  c.expected != c.path.value_or(""));
    }
    // Checked after both branches, so a wrong PATH fails even when the returned bool is right.
    EXPECT_EQ(environment.path(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrependToPath,
    ::testing::Values(
        PrependCase{"in_front", "/usr/bin:/bin", "/n/bin", ':', Prepend::Always, "/n/bin:/usr/bin:/bin"},
        PrependCase{"windows_separator", "C:\\Windows", "C:\\nodejs", ';', Prepend::Always,
                    "C:\\nodejs;C:\\Windows"},
        // An empty PATH still gets the separator: "{folder};{PATH}".
        PrependCase{"unset_path_leaves_a_trailing_separator", std::nullopt, "C:\\nodejs", ';',
                    Prepend::Always, "C:\\nodejs;"},
        PrependCase{"empty_path_leaves_a_trailing_separator", "", "C:\\nodejs", ';', Prepend::Always,
                    "C:\\nodejs;"},
        // What was on PATH stays as it was, a copy of the folder and empty entries included.
        PrependCase{"a_copy_further_back_stays", "/usr/bin:/n/bin:/bin", "/n/bin", ':', Prepend::Always,
                    "/n/bin:/usr/bin:/n/bin:/bin"},
        PrependCase{"empty_entries_stay", "C:\\a;;C:\\b;", "C:\\git\\cmd", ';', Prepend::Always,
                    "C:\\git\\cmd;C:\\a;;C:\\b;"},
        // npm's folder is put in front only when PATH's text does not hold it, in the same case.
        PrependCase{"held_in_the_same_case_is_left_alone", "C:\\nodejs;C:\\Users\\u\\AppData\\Roaming\\npm",
                    "C:\\Users\\u\\AppData\\Roaming\\npm", ';', Prepend::UnlessHeld,
                    "C:\\nodejs;C:\\Users\\u\\AppData\\Roaming\\npm"},
        PrependCase{"held_in_another_case_is_added", "C:\\nodejs;c:\\users\\u\\appdata\\roaming\\npm",
                    "C:\\Users\\u\\AppData\\Roaming\\npm", ';', Prepend::UnlessHeld,
                    "C:\\Users\\u\\AppData\\Roaming\\npm;C:\\nodejs;c:\\users\\u\\appdata\\roaming\\npm"},
        PrependCase{"held_as_part_of_a_longer_entry_counts", "C:\\nodejs;C:\\Roaming\\npm-old",
                    "C:\\Roaming\\npm", ';', Prepend::UnlessHeld, "C:\\nodejs;C:\\Roaming\\npm-old"},
        PrependCase{"absent_is_added", "C:\\nodejs;", "C:\\Roaming\\npm", ';', Prepend::UnlessHeld,
                    "C:\\Roaming\\npm;C:\\nodejs;"}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
