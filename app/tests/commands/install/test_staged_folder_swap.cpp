#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/install/staged_folder_swap.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// What stands where after a swap: the marker file's text in each place, "" for nothing there.
struct Places {
    std::string target;
    std::string retired;
    bool staging;
};

Places places(const StagedFolders& folders) {
    auto marker = [](const fs::path& folder) {
        return fs::exists(folder / "which") ? read_file(folder / "which") : std::string();
    };
    return {marker(folders.target), marker(folders.retired), fs::exists(folders.staging)};
}

bool operator==(const Places& a, const Places& b) {
    return a.target == b.target && a.retired == b.retired && a.staging == b.staging;
}

void PrintTo(const Places& p, std::ostream* out) {
    *out << "{target '" << p.target << "', retired '" << p.retired << "', staging " << p.staging << "}";
}

struct SwapCase {
    const char* label;
    bool old_folder;
    bool new_folder;       // false: the staging folder is missing, so the last rename fails
    bool retired_blocked;  // a non-empty folder already stands at the retired place
    bool swapped;
    bool moved_old;
    Places after;
};

TEST(StagedFolderSwap, EndsWithOneWholeFolderInPlace) {
    const SwapCase cases[] = {
        {"first install", false, true, false, true, false, {"new", "", false}},
        {"replacement", true, true, false, true, true, {"new", "old", false}},
        {"new one cannot go in: the old one is put back",
         true,
         false,
         false,
         false,
         false,
         {"old", "", false}},
        {"old one cannot move aside: it stays", true, true, true, false, false, {"old", "blocker", false}},
    };
    for (const SwapCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir root;
        const StagedFolders folders{root / "staging", root / "nodejs", root / "retired"};
        if (c.old_folder) write_file(folders.target / "which", "old");
        if (c.new_folder) write_file(folders.staging / "which", "new");
        if (c.retired_blocked) write_file(folders.retired / "which", "blocker");

        auto swapped = swap_in_staged_folder(folders, "Node.js");
        ASSERT_EQ(swapped.ok(), c.swapped);
        if (swapped.ok())
            EXPECT_EQ(swapped.value(), c.moved_old);
        else
            EXPECT_TRUE(swapped.error().starts_with("Failed to replace the old Node.js folder: "))
                << swapped.error();
        EXPECT_EQ(places(folders), c.after);
    }
}

}  // namespace
}  // namespace velmarinx
