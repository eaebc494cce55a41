#include <gtest/gtest.h>

#include <string>

#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

TEST(Utf8Path, ChineseFolderNamesSurviveTheRoundTrip) {
    const std::string folder = "/home/\xe7\x94\xa8\xe6\x88\xb7/\xe6\xa1\x8c\xe9\x9d\xa2";  // 用户/桌面
    const auto path = path_from_utf8(folder);
    EXPECT_EQ(utf8_from_path(path), folder);
    const std::string separator(1, static_cast<char>(std::filesystem::path::preferred_separator));
    EXPECT_EQ(utf8_from_path(path / "node"), folder + separator + "node");
    EXPECT_EQ(utf8_from_path(path.filename()), "\xe6\xa1\x8c\xe9\x9d\xa2");
}

TEST(Utf8Path, BytesThatAreNotUtf8ComeBackReplaced) {
    const auto path = path_from_utf8(
        "/tmp/a\xff"
        "b");
    EXPECT_EQ(utf8_from_path(path),
              "/tmp/a\xef\xbf\xbd"
              "b");
}

}  // namespace
}  // namespace velmarinx
