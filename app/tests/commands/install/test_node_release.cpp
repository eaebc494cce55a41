#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "commands/install/node_release.hpp"
#include "platform/platform_profile.hpp"
#include "testing/param_label.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

// This system's archive, as the mirrors name it.
std::string archive_name() {
    return system_platform_profile()->node_distribution().archive_name;
}

struct DownloadUrlCase {
    std::string label;
    std::string base;
    std::string url;  // before the archive's name
};

class NodeDownloadUrl : public ::testing::TestWithParam<DownloadUrlCase> {};

TEST_P(NodeDownloadUrl, PutsExactlyOneSlashBeforeTheVersion) {
    EXPECT_EQ(node_download_url(GetParam().base), GetParam().url + archive_name());
}

INSTANTIATE_TEST_SUITE_P(Bases, NodeDownloadUrl,
                         ::testing::Values(DownloadUrlCase{"no_slash", "https://mirror.test/dist",
                                                           "https://mirror.test/dist/v22.22.0/"},
                                           DownloadUrlCase{"one_slash", "https://mirror.test/dist/",
                                                           "https://mirror.test/dist/v22.22.0/"},
                                           DownloadUrlCase{"several_slashes", "https://mirror.test/dist///",
                                                           "https://mirror.test/dist/v22.22.0/"},
                                           DownloadUrlCase{"empty", "", "/v22.22.0/"}),
                         testing::ParamLabel());

TEST(ShippedNodeArchive, FoundOnlyWhenTheFileIsThere) {
    testing::TempDir folder;
    ApplicationHandle app{"1.0.0", folder.path()};
    EXPECT_EQ(shipped_node_archive(app), std::nullopt);

    auto expected = folder.path() / "resources" / "node" / archive_name();
    std::filesystem::create_directories(expected.parent_path());
    std::ofstream(expected) << "x";
    EXPECT_EQ(shipped_node_archive(app), expected);
    EXPECT_EQ(shipped_resource_path(app, "git", archive_name()), std::nullopt);
    EXPECT_EQ(shipped_node_archive(ApplicationHandle{"1.0.0", {}}), std::nullopt);
}

}  // namespace
}  // namespace velmarinx
