#include <gtest/gtest.h>

#include <tuple>

#include "platform/platform_profile.hpp"
#include "testing/temp_dir.hpp"
#include "testing/zip_builder.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// Node.js's archive wraps its files in one top folder, MinGit's does not; both are unpacked in
// this process into a profile folder whose name holds a typographic quote and Chinese characters,
// which no script text has to carry.
TEST(WindowsProfileUnpack, UnpacksInProcessIntoAnyFolderName) {
    testing::TempDir root;
    const fs::path folder = root.path() / u8"O\u2019Neil \u5f20\u4e09";
    testing::write_file(root / "node.zip", testing::make_zip({{"node-v22.22.0-win-x64/node.exe", "node"}}));
    testing::write_file(root / "mingit.zip",
                        testing::make_zip({{"cmd/git.exe", "git"}, {"LICENSE.txt", "l"}}));

    for (const auto& [archive, top, expected] :
         {std::tuple{"node.zip", TopFolder::Drop, fs::path("node.exe")},
          std::tuple{"mingit.zip", TopFolder::Keep, fs::path("cmd") / "git.exe"}}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        Unpacking unpacking = system_platform_profile()->unpack(root / archive, folder, top);
        auto* done = std::get_if<Result<void>>(&unpacking);
        ASSERT_NE(done, nullptr) << archive << ": the unpacking needs a child";
        ASSERT_TRUE(*done) << archive << ": " << done->error();
        EXPECT_TRUE(fs::is_regular_file(folder / expected)) << archive;
    }
}

}  // namespace
}  // namespace velmarinx
