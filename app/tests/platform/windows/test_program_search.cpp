#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/executable_search.hpp"
#include "platform/system_process_runner.hpp"
#include "platform/windows/child.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

// A bare name the child's PATH does not hold is still found where the system looks next: beside
// this program (the fake tool lies beside the test program), then in the system folders.
TEST(WindowsProgramSearch, BareNameAlsoFoundBesideTheProgramAndInTheSystemFolders) {
    testing::TempDir empty;
    ChildCommand command;
    command.program = "velmarinx-fake-tool";
    command.args({"args", "found"});
    command.env("PATH", utf8_from_path(empty.path()));
    RunResult result = run_and_capture(command, SnapshotEnvironment(read_process_environment()));
    ASSERT_TRUE(result.success()) << result.err;
    EXPECT_EQ(result.out, "found\n");
}

// A child that keeps this program's PATH finds a bare name beside the program (and in the system
// folders) before any folder on that PATH: the unusable program of the same name there is not
// the one started.
TEST(WindowsProgramSearch, ChildWithOurPathFindsTheProgramsFolderFirst) {
    testing::TempDir on_path;
    testing::write_file(on_path / "velmarinx-fake-tool.exe", "not a program");
    std::map<std::string, std::string> variables;
    for (auto& [name, value] : read_process_environment())
        if (lower_ascii(name) != "path") variables.emplace(name, value);
    variables.emplace("PATH", utf8_from_path(on_path.path()));
    ChildCommand command;
    command.program = "velmarinx-fake-tool";
    command.args({"args", "found"});
    RunResult result = run_and_capture(command, SnapshotEnvironment(variables));
    ASSERT_TRUE(result.success()) << result.err;
    EXPECT_EQ(result.out, "found\n");
}

// The extensions a bare name may stand for are the environment's own list: here one that the
// fixed list of the four program kinds lacks.
TEST(WindowsProgramSearch, FinderTakesTheEnvironmentsExtensions) {
    const std::string pathext = process_environment()->get("PATHEXT").value_or("");
    std::string extension;
    for (const auto& entry : split(pathext, ';'))
        if (const std::string lower = lower_ascii(entry);
            !lower.empty() && lower != ".com" && lower != ".exe" && lower != ".bat" && lower != ".cmd") {
            extension = entry;
            break;
        }
    ASSERT_FALSE(extension.empty()) << "PATHEXT lists no other extension: " << pathext;
    testing::TempDir folder;
    testing::write_file(folder / ("tool" + lower_ascii(extension)), "");
    auto found = find_executable("tool", utf8_from_path(folder.path()));
    ASSERT_TRUE(found);
    EXPECT_EQ(lower_ascii(utf8_from_path(*found)), lower_ascii(utf8_from_path(folder / "tool") + extension));
}

}  // namespace
}  // namespace velmarinx
