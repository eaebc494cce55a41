/*
 * Feeds sample output of the reg command to two functions: one takes out the stored value as text,
 * the other also expands its %NAME% references through a lookup the caller supplies. Each row
 * lists both results, so a failure shows whether reading or expanding went wrong. Neither the
 * registry nor the real environment is touched.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/windows/portable/reg_query.hpp"
#include "support/param_label.hpp"

namespace velmarinx {
namespace {

// The key's own line comes before the value line, so the reader has to pass over it.
const std::string kHeader = "\r\nHKEY_CURRENT_USER\\Environment\r\n";

struct RegCase {
    std::string label;
    std::string output;
    std::optional<std::string> raw;
    std::optional<std::string> parsed;
};

class RegQueryOutput : public ::testing::TestWithParam<RegCase> {};

TEST_P(RegQueryOutput, FirstRegLineDecides) {
    std::map<std::string, std::string> variables{{"USERPROFILE", "C:\\Users\\anna"},
                                                 {"SYSTEMROOT", "C:\\Windows"}};
    // The map's keys are upper case, so the name is raised before the search and %SystemRoot%
    // finds SYSTEMROOT. The cast to unsigned char is needed because toupper is undefined for
    // negative char values. Returning nullopt leaves the reference in the text as written.
    auto lookup = [&](std::string_view name) -> std::optional<std::string> {
        std::string upper(name);
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        auto it = variables.find(upper);
        if (it == variables.end()) return std::nullopt;
        return it->second;
    };
    EXPECT_EQ(windows::reg_query_value(GetParam().output), GetParam().raw);
    EXPECT_EQ(windows::parse_reg_path_value(GetParam().output, lookup), GetParam().parsed);
}

// An empty value reads as "" but parses to nullopt, so the two results differ there. In
// PercentRules %% becomes one percent sign, while "b;" between the next two names no variable and
// %TEMP has no closing sign, so both stay.
INSTANTIATE_TEST_SUITE_P(
    Table, RegQueryOutput,
    ::testing::Values(
        RegCase{"ExpandSz",
                kHeader + "    Path    REG_EXPAND_SZ    %USERPROFILE%\\bin;%NOSUCHVAR%\\x\r\n\r\n",
                "%USERPROFILE%\\bin;%NOSUCHVAR%\\x", "C:\\Users\\anna\\bin;%NOSUCHVAR%\\x"},
        RegCase{"SzExpandedToo", kHeader + "    Path    REG_SZ    %SystemRoot%\\x\n", "%SystemRoot%\\x",
                "C:\\Windows\\x"},
        RegCase{"OtherTypeFirst", kHeader + "    Path    REG_DWORD    0x1\r\n    Path    REG_SZ    C:\\x\r\n",
                std::nullopt, std::nullopt},
        RegCase{"NoRegLine", "ERROR: The system was unable to find the specified registry key or value.\r\n",
                std::nullopt, std::nullopt},
        RegCase{"EmptyValue", kHeader + "    Path    REG_EXPAND_SZ    \r\n", "", std::nullopt},
        RegCase{"LastLineWithoutBreak", kHeader + "    Path    REG_SZ    C:\\a;C:\\b", "C:\\a;C:\\b",
                "C:\\a;C:\\b"},
        RegCase{"PercentRules", kHeader + "    Path    REG_SZ    100%%;a%b;%TEMP\r\n", "100%%;a%b;%TEMP",
                "100%;a%b;%TEMP"},
        RegCase{"NonAscii", kHeader + "    Path    REG_SZ    C:\\\xE5\xBC\xA0\\bin \r\n",
                "C:\\\xE5\xBC\xA0\\bin", "C:\\\xE5\xBC\xA0\\bin"}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
