/*
 * Checks the search for a program by name over a PATH-like folder list and a PATHEXT-like
 * extension list. The finder asks a callback whether a file exists, and here that callback looks
 * in a fixed set of names, so the results depend on neither the disk nor the machine's
 * environment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/windows_pure/executable_finder.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

// Windows file names compare without regard to case.
std::string lower(std::string text) {
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which bytes above 127 may be in a plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Stored in lower case, and looked up the same way, so that npm.CMD matches npm.cmd as it would on
// Windows.
const std::set<std::string> kFiles{lower("C:\\Program Files\\nodejs\\npm"),
                                   lower("C:\\Program Files\\nodejs\\npm.cmd"),
                                   lower("C:\\Program Files\\nodejs\\node.exe"),
                                   lower("C:\\Tools\\git.exe"),
                                   lower("C:\\Tools\\run.ps1"),
                                   lower(".\\bin\\tool.exe")};

struct FindCase {
    std::string label;
    std::string name;
    std::string path;
    std::string pathext;
    // Compared with regard to case: the extension must be spelled as in the list, not as in the
    // set of files.
    std::optional<std::string> found;
};

class WindowsExecutableFinder : public ::testing::TestWithParam<FindCase> {};

TEST_P(WindowsExecutableFinder, TriesPathextInOrderPerFolder) {
    auto is_file = [](const std::string& path) { return kFiles.count(lower(path)) != 0; };
    EXPECT_EQ(windows::find_executable(GetParam().name, GetParam().path, GetParam().pathext, is_file),
              GetParam().found);
}

const std::string kPathext = ".COM;.EXE;.BAT;.CMD;.VBS";
// With "PS1;.EXE" the entry without a dot is dropped and only run.exe is tried, so run.ps1 is not
// found. With " ;;PS1" no entry is left, and the default list finds git.EXE. A name holding a
// separator is not joined to the listed folders: bin\tool is taken from the current folder, hence
// the leading ".\".
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsExecutableFinder,
    ::testing::Values(
        FindCase{"ScriptSpelledAsPathext", "npm", "C:\\Tools;C:\\Program Files\\nodejs", kPathext,
                 "C:\\Program Files\\nodejs\\npm.CMD"},
        FindCase{"ExtensionlessFileIgnored", "npm", "C:\\Program Files\\nodejs", ".EXE", std::nullopt},
        FindCase{"FirstFolderWins", "git", "C:\\Tools;C:\\Program Files\\nodejs", kPathext,
                 "C:\\Tools\\git.EXE"},
        FindCase{"FolderWithFinalSeparator", "node", "C:\\Program Files\\nodejs\\", kPathext,
                 "C:\\Program Files\\nodejs\\node.EXE"},
        FindCase{"EmptyFoldersSkipped", "git", ";;C:\\Tools;", kPathext, "C:\\Tools\\git.EXE"},
        FindCase{"NameWithExtension", "git.exe", "C:\\Tools", kPathext, "C:\\Tools\\git.exe"},
        FindCase{"EntriesWithoutDotIgnored", "run", "C:\\Tools", "PS1;.EXE", std::nullopt},
        // Set but empty, or naming no extension, is no list of its own: the default one.
        FindCase{"EmptyPathextMeansTheDefault", "npm", "C:\\Program Files\\nodejs", "",
                 "C:\\Program Files\\nodejs\\npm.CMD"},
        FindCase{"PathextWithoutExtensionsMeansTheDefault", "git", "C:\\Tools", " ;;PS1",
                 "C:\\Tools\\git.EXE"},
        FindCase{"RelativePath", "bin\\tool", "C:\\Tools", kPathext, ".\\bin\\tool.EXE"},
        FindCase{"AbsolutePathStandsForItself", "C:\\Tools\\git", "C:\\Program Files\\nodejs", kPathext,
                 "C:\\Tools\\git.EXE"},
        FindCase{"Missing", "velmarin", "C:\\Tools;C:\\Program Files\\nodejs", kPathext, std::nullopt},
        FindCase{"EmptyName", "", "C:\\Tools", kPathext, std::nullopt}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
