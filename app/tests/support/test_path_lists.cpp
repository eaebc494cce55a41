#include <gtest/gtest.h>

#include <map>

#include "support/path_lists.hpp"
#include "support/text.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct ExpandCase {
    std::string label;
    std::string text;
    std::string expanded;
};

class ExpandPercent : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandPercent, ExpandsSetVariablesOnceLeftToRight) {
    std::map<std::string, std::string, std::less<>> variables{
        {"USERPROFILE", "C:\\Users\\anna"}, {"SystemRoot", "C:\\Windows"}, {"LOOP", "%USERPROFILE%"}};
    auto lookup = [&](std::string_view name) -> std::optional<std::string> {
        auto it = variables.find(name);
        if (it == variables.end()) return std::nullopt;
        return it->second;
    };
    EXPECT_EQ(expand_percent_references(GetParam().text, lookup), GetParam().expanded);
}

INSTANTIATE_TEST_SUITE_P(Table, ExpandPercent,
                         ::testing::Values(ExpandCase{"SetAndUnset", "%USERPROFILE%\\bin;%NOSUCHVAR%\\x",
                                                      "C:\\Users\\anna\\bin;%NOSUCHVAR%\\x"},
                                           ExpandCase{"DoublePercent", "100%%;a%b", "100%;a%b"},
                                           ExpandCase{"Unclosed", "x;%TEMP", "x;%TEMP"},
                                           ExpandCase{"Middle", "%SystemRoot%\\x", "C:\\Windows\\x"},
                                           ExpandCase{"NotRescanned", "%LOOP%", "%USERPROFILE%"},
                                           ExpandCase{"NoReferences", "/usr/bin:/bin", "/usr/bin:/bin"},
                                           ExpandCase{"Empty", "", ""}),
                         testing::ParamLabel());

struct MergeCase {
    std::string label;
    std::vector<std::string> lists;
    std::string merged;
};

class MergePathLists : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergePathLists, KeepsTheFirstSpellingInOrder) {
    EXPECT_EQ(join(merge_path_lists(GetParam().lists, ';'), ";"), GetParam().merged);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MergePathLists,
    ::testing::Values(
        MergeCase{"CaselessDuplicate",
                  {"C:\\Windows\\system32;C:\\Windows", "", "c:\\windows\\System32;D:\\x"},
                  "C:\\Windows\\system32;C:\\Windows;D:\\x"},
        MergeCase{"FinalSeparatorDiffers", {"C:\\Tools;C:\\Tools\\", "", ""}, "C:\\Tools;C:\\Tools\\"},
        MergeCase{"CurrentOnlyGoesLast", {"C:\\M", "C:\\U", "C:\\New;C:\\M"}, "C:\\M;C:\\U;C:\\New"},
        MergeCase{"TrimmedAndEmptyDropped", {" C:\\A ;; ;", "\tC:\\B", "C:\\a"}, "C:\\A;C:\\B"},
        // Lower case, not case folding: "ß" and "ss" stay apart, "Σ" and "σ" meet.
        MergeCase{"UnicodeLowerCase",
                  {"C:\\Stra\xC3\x9F"
                   "e;C:\\\xCE\xA3",
                   "",
                   "C:\\STRASSE;C:\\\xCF\x83;C:\\STRA\xC3\x9F"
                   "E"},
                  "C:\\Stra\xC3\x9F"
                  "e;C:\\\xCE\xA3;C:\\STRASSE"}),
    testing::ParamLabel());

struct AddCase {
    std::string label;
    std::string value;
    std::vector<std::string> folders;
    std::vector<std::string> missing;
};

class FoldersNotInPath : public ::testing::TestWithParam<AddCase> {};

TEST_P(FoldersNotInPath, ComparesTrimmedEntriesWithoutCase) {
    EXPECT_EQ(folders_not_in_path(GetParam().value, GetParam().folders, ':'), GetParam().missing);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FoldersNotInPath,
    ::testing::Values(AddCase{"PresentWithSpaces", "/a:  /Node  :/b", {"/node"}, {}},
                      AddCase{"OneOfTwo", "/A", {"/a", "/B"}, {"/B"}},
                      AddCase{"EmptyValue", "", {"/x", "/y"}, {"/x", "/y"}},
                      AddCase{
                          "ReferenceComparedAsWritten", "%APPDATA%/npm", {"/home/u/npm"}, {"/home/u/npm"}},
                      AddCase{"GivenTwice", "/a", {"/n", "/n"}, {"/n", "/n"}},
                      // The folder is lower-cased but not trimmed.
                      AddCase{"FolderWithSpacesIsNotTrimmed", "/a:/Node:/b", {" /node "}, {" /node "}},
                      AddCase{"FinalSeparatorAsWritten", "/opt/x/", {"/opt/x"}, {"/opt/x"}},
                      // Lower case, not case folding: "ß" is no "ss".
                      AddCase{"LowerCaseNotFolded",
                              "/STRASSE",
                              {"/Stra\xC3\x9F"
                               "e"},
                              {"/Stra\xC3\x9F"
                               "e"}},
                      AddCase{"NonAsciiInOtherCase", "/\xCE\xA3", {"/\xCF\x83"}, {}},
                      AddCase{"Unrepresentable", "/a", {"", " ", "/b:/c", "/d\n"}, {}}),
    testing::ParamLabel());

// On Windows the entries are compared as the stored value writes them: a reference or a final
// backslash is not resolved, so such an entry does not stand for the folder.
class FoldersNotInWindowsPath : public ::testing::TestWithParam<AddCase> {};

TEST_P(FoldersNotInWindowsPath, ComparesEntriesAsWritten) {
    EXPECT_EQ(folders_not_in_path(GetParam().value, GetParam().folders, ';'), GetParam().missing);
}

const std::string kNpmFolder = "C:\\Users\\u\\AppData\\Roaming\\npm";
INSTANTIATE_TEST_SUITE_P(
    Table, FoldersNotInWindowsPath,
    ::testing::Values(
        AddCase{"PresentWithSpacesAround", "C:\\A; c:\\node ;C:\\B", {"C:\\Node"}, {}},
        AddCase{"AppDataReference", "C:\\Tools;%APPDATA%\\npm", {kNpmFolder}, {kNpmFolder}},
        AddCase{"FinalBackslash", "c:\\users\\u\\appdata\\roaming\\npm\\", {kNpmFolder}, {kNpmFolder}},
        AddCase{"OtherCase", "C:\\USERS\\U\\APPDATA\\ROAMING\\NPM", {kNpmFolder}, {}},
        AddCase{"ReferenceFolderAsWritten", "%appdata%\\npm", {"%APPDATA%\\npm"}, {}}),
    testing::ParamLabel());

struct RemoveCase {
    std::string label;
    std::string value;
    std::string folder;
    std::string kept;
};

class PathEntriesWithoutFolder : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(PathEntriesWithoutFolder, TakesTheFolderAndItsSubfoldersOnly) {
    EXPECT_EQ(path_entries_without_folder(GetParam().value, GetParam().folder, ':', "/"), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathEntriesWithoutFolder,
    ::testing::Values(RemoveCase{"Subfolder", "/t/MinGit/cmd:/other", "/t/MinGit", "/other"},
                      RemoveCase{"SharedPrefixKept", "/t/MinGit/cmd:/t/MinGit-old:/t/MinGitX", "/t/MinGit",
                                 "/t/MinGit-old:/t/MinGitX"},
                      RemoveCase{"ItselfCaselessTrimmed", " /T/mingit/ :/b", "/t/MinGit", "/b"},
                      RemoveCase{"FolderWithFinalSlash", "/t/x/bin:/t/xy", "/t/x/", "/t/xy"},
                      RemoveCase{"BlankEntriesDropped", "/a: :/b", "/nothing", "/a:/b"},
                      RemoveCase{"KeptAsWritten", " /a :/b", "/b", " /a "},
                      RemoveCase{"AllGone", "/x/1:/x/2", "/x", ""},
                      RemoveCase{"EmptyFolderRemovesNothing", "/a:/b", "", "/a:/b"}),
    testing::ParamLabel());

TEST(PathEntriesWithoutFolderOnWindows, BothSlashesEndAComponent) {
    EXPECT_EQ(path_entries_without_folder("C:\\Tools\\MinGit\\cmd;C:\\Tools\\MinGit-old;C:\\Other",
                                          "C:\\Tools\\MinGit", ';', "\\/"),
              "C:\\Tools\\MinGit-old;C:\\Other");
}

}  // namespace
}  // namespace velmarinx
