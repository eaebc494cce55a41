#include <gtest/gtest.h>

#include <string>

#include "support/sha256.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct DigestCase {
    std::string label;
    std::string input;
    std::string digest;
};

class Sha256Vectors : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Sha256Vectors, MatchesPublishedDigest) {
    EXPECT_EQ(sha256_hex(GetParam().input), GetParam().digest);
}

// The published test vectors, plus lengths around the padding boundary (55, 56 and 64 bytes),
// where a second padding block is or is not needed.
INSTANTIATE_TEST_SUITE_P(
    Known, Sha256Vectors,
    ::testing::Values(
        DigestCase{"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{"two_blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        DigestCase{
            "896_bits",
            "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
            "opqrsmnopqrstnopqrstu",
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        DigestCase{"million_a", std::string(1000000, 'a'),
                   "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        DigestCase{"55_bytes", std::string(55, 'a'),
                   "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        DigestCase{"56_bytes", std::string(56, 'a'),
                   "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        DigestCase{"64_bytes", std::string(64, 'a'),
                   "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"}),
    testing::ParamLabel());

TEST(Sha256, PiecewiseFeedingGivesTheSameDigest) {
    std::string input;
    for (int i = 0; i < 3000; ++i)
        input.push_back(static_cast<char>(i * 7));
    Sha256 hash;
    for (std::size_t at = 0, step = 1; at < input.size(); at += step, step = step * 3 % 97 + 1)
        hash.update(std::string_view(input).substr(at, step));
    EXPECT_EQ(to_hex(hash.finish()), sha256_hex(input));
}

}  // namespace
}  // namespace velmarinx
