/*
 * Checks the helpers that find or unpack a Node.js archive: the download address built from a
 * mirror's base, the lookup of an archive shipped with the application, and the PowerShell script
 * that extracts one. The address and script tests compare whole strings, so a change of version or
 * script wording has to be made here too. The lookup test works on a temporary folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "commands/node_release.hpp"
#include "commands/powershell_scripts.hpp"
#include "support/param_label.hpp"
#include "support/temp_dir.hpp"

namespace velmarinx {
namespace {

struct DownloadUrlCase {
    std::string label;
    std::string base;
    std::string url;
};

class NodeDownloadUrl : public ::testing::TestWithParam<DownloadUrlCase> {};

// However many slashes end the base, one remains: "dist", "dist/" and "dist///" give the same
// address. An empty base still gets its slash.
TEST_P(NodeDownloadUrl, PutsExactlyOneSlashBeforeTheVersion) {
    EXPECT_EQ(node_download_url(GetParam().base), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Bases, NodeDownloadUrl,
    ::testing::Values(DownloadUrlCase{"no_slash", "https://mirror.test/dist",
                                      "https://mirror.test/dist/v22.22.0/node-v22.22.0-linux-x64.tar.xz"},
                      DownloadUrlCase{"one_slash", "https://mirror.test/dist/",
                                      "https://mirror.test/dist/v22.22.0/node-v22.22.0-linux-x64.tar.xz"},
                      DownloadUrlCase{"several_slashes", "https://mirror.test/dist///",
                                      "https://mirror.test/dist/v22.22.0/node-v22.22.0-linux-x64.tar.xz"},
                      DownloadUrlCase{"empty", "", "/v22.22.0/node-v22.22.0-linux-x64.tar.xz"}),
    testing::ParamLabel());

TEST(ShippedNodeArchive, FoundOnlyWhenTheFileIsThere) {
    testing::TempDir folder;
    ApplicationHandle app{"1.0.0", folder.path()};
    // Asked before the file exists, to show that the path is returned only for a file that is
    // there.
    EXPECT_EQ(shipped_node_archive(app), std::nullopt);

    auto expected = folder.path() / "resources" / "node" / "node-v22.22.0-linux-x64.tar.xz";
    std::filesystem::create_directories(expected.parent_path());
    // The stream is a temporary, so the file is closed before the lookup. Its content is no real
    // archive; being there is enough.
    std::ofstream(expected) << "x";
    EXPECT_EQ(shipped_node_archive(app), expected);
    // The same file name under another resource folder must not be found.
    EXPECT_EQ(shipped_resource_path(app, "git", "node-v22.22.0-linux-x64.tar.xz"), std::nullopt);
    EXPECT_EQ(shipped_node_archive(ApplicationHandle{"1.0.0", {}}), std::nullopt);
}

// Inside a single-quoted PowerShell string two quotes stand for one, so O'N has to appear as O''N
// or the string would end early.
TEST(PowerShellScripts, QuotesDoubledInEveryPath) {
    EXPECT_EQ(escape_ps_single_quotes("C:\\Users\\O'Neil's"), "C:\\Users\\O''Neil''s");
    EXPECT_EQ(escape_ps_single_quotes(""), "");
    EXPECT_EQ(
        node_extraction_script("C:\\T\\node-extract", "C:\\T\\node-installer.zip", "C:\\U\\O'N\\nodejs"),
        "Remove-Item -Recurse -Force 'C:\\T\\node-extract' -ErrorAction SilentlyContinue; Expand-Archive "
        "-Force -Path 'C:\\T\\node-installer.zip' -DestinationPath 'C:\\T\\node-extract'; $sub = "
        "Get-ChildItem 'C:\\T\\node-extract' -Directory | Select-Object -First 1; if ($sub) { Get-ChildItem "
        "$sub.FullName | Move-Item -Destination 'C:\\U\\O''N\\nodejs' -Force }; Remove-Item -Recurse -Force "
        "'C:\\T\\node-extract' -ErrorAction SilentlyContinue");
}

}  // namespace
}  // namespace velmarinx
