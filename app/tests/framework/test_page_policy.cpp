/*
 * Checks the text of the page's content security policy, both as first built and after hashes are
 * merged in. The base policy takes the site origin and the channel sources, and merge_page_hashes
 * then rewrites the directive that matches each hash's kind. Whole strings are compared, so the
 * order of directives and the spacing are fixed too.
 */
#include <gtest/gtest.h>

#include "framework/page_policy.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

TEST(PagePolicy, FiveDirectivesInOrderWithTheSiteOrigin) {
    EXPECT_EQ(
        page_security_policy("https://maker.test", kWebKitOrigins.channel_sources),
        "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
        "img-src 'self' https://maker.test; connect-src 'self' ipc: velmarinx://ipc https://maker.test");
}

struct PolicyMergeCase {
    std::string label;
    std::string policy;
    // Hashes of both kinds may be mixed; the kind decides whether one goes to script-src or
    // style-src.
    std::vector<PageHash> hashes;
    std::string header;
};

class MergePageHashes : public ::testing::TestWithParam<PolicyMergeCase> {};

TEST_P(MergePageHashes, AddsHashesAfterSelf) {
    EXPECT_EQ(merge_page_hashes(GetParam().policy, GetParam().hashes), GetParam().header);
}

// Short made-up hashes are enough, since the merge copies their text and does not check its form.
const PageHash kScript{PageHash::Kind::Script, "'sha256-S1'"};
const PageHash kScript2{PageHash::Kind::Script, "'sha256-S2'"};
const PageHash kStyle{PageHash::Kind::Style, "'sha256-T1'"};

// A directive that receives a hash must also list 'self', added once if it is not there: style-src
// 'unsafe-inline' becomes style-src 'unsafe-inline' 'self' 'sha256-T1'. A directive that does not
// exist is appended at the end, so script-src then no longer falls back to default-src. Without
// hashes the policy is still parsed and joined again, which drops empty parts and extra spaces.
INSTANTIATE_TEST_SUITE_P(
    Policies, MergePageHashes,
    ::testing::Values(
        PolicyMergeCase{"no_hashes_unchanged",
                        "default-src 'self'; script-src 'self'",
                        {},
                        "default-src 'self'; script-src 'self'"},
        PolicyMergeCase{
            "script_hash_after_self",
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'",
            {kScript},
            "default-src 'self'; script-src 'self' 'sha256-S1'; style-src 'self' 'unsafe-inline'"},
        PolicyMergeCase{"hashes_keep_their_order",
                        "script-src 'self'",
                        {kScript, kScript2},
                        "script-src 'self' 'sha256-S1' 'sha256-S2'"},
        PolicyMergeCase{"style_hash_to_style_src",
                        "script-src 'self'; style-src 'unsafe-inline'",
                        {kStyle},
                        "script-src 'self'; style-src 'unsafe-inline' 'self' 'sha256-T1'"},
        PolicyMergeCase{"self_added_once",
                        "script-src https://cdn.test",
                        {kScript},
                        "script-src https://cdn.test 'self' 'sha256-S1'"},
        PolicyMergeCase{"missing_directive_added",
                        "default-src 'self'",
                        {kScript},
                        "default-src 'self'; script-src 'self' 'sha256-S1'"},
        PolicyMergeCase{"spaces_and_empty_parts_tidied",
                        " default-src 'self' ;; img-src 'self' data: ",
                        {},
                        "default-src 'self'; img-src 'self' data:"}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
