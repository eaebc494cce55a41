/*
 * Compares sha256_file_hex() with the system's sha256sum on a generated file of 200,000 bytes, and
 * expects nullopt for a missing file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/sha256.hpp"
#include "testing/linux/run_program.hpp"

namespace velmarinx {
namespace {

TEST(Sha256, FileDigestAgreesWithSha256sum) {
    auto dir = std::filesystem::temp_directory_path() / ("velmarinx-sha-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "blob.bin";
    {
        // The inner block closes the stream, so all bytes are written before either digest is
        // taken.
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 200000; ++i)
            out.put(static_cast<char>((i * 131) ^ (i >> 5)));
    }
    auto run = testing::run_program("/usr/bin/sha256sum", {file.string()});
    ASSERT_EQ(run.exit_code, 0);
    // The digest is 64 hex digits; the file name follows it.
    std::string expected = run.out.substr(0, 64);

    EXPECT_EQ(sha256_file_hex(file), expected);
    EXPECT_EQ(sha256_file_hex(dir / "missing.bin"), std::nullopt);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmarinx
