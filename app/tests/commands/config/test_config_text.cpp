/*
 * Tests the text side of the configuration with strings alone and no files: parsing, merging one
 * provider into the parsed value, and turning the value back into text. These are the steps in the
 * order a save needs them. A failure at any of them must neither quote the file's content nor
 * leave a half-merged value.
 */
#include <gtest/gtest.h>

#include "commands/config/velmarin_config.hpp"
#include "testing/result_text.hpp"

namespace velmarinx {
namespace {

TEST(ConfigText, FaultsAreDescribedByTheirPositionAlone) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "syntax error at line 1, column 1"},
        {"{\"apiKey\": \"sk-in-the-file\",}", "syntax error at line 1, column 29"},
        {"{\n\n  \"a\": sk-in-the-file\n}", "syntax error at line 3, column 8"},
        {"\xEF\xBB\xBF{}", "unexpected byte-order mark at line 1, column 1"},
        {"{} {}", "syntax error at line 1, column 4"},
        {"{\"n\": 1e999}", "a number is out of range"},
    };
    for (const auto& [text, description] : cases)
        EXPECT_EQ(testing::failure_of(parse_config_text(text)), description) << text;
}

TEST(ConfigText, MergedEntryComesOutSortedAndIndented) {
    SortedJson root =
        parse_config_text(R"({"z":{"b":[],"a":{}},"agents":{"defaults":{"model":{"x":1}}}})").value();
    // The settings are provider, key, base URL and model. The primary model joins the first and
    // the last with a slash, so p and m/1 give p/m/1, and the slash within the model is kept.
    ASSERT_TRUE(merge_provider(root, {"p", "k\"\n", "", "m/1"}).ok());
    // The existing x and z survive next to the new members, keys are sorted at each level, empty
    // containers stay on one line, and the text ends without a newline.
    EXPECT_EQ(
        config_file_text(root).value(),
        "{\n  \"agents\": {\n    \"defaults\": {\n      \"model\": {\n        \"primary\": \"p/m/1\",\n"
        "        \"x\": 1\n      }\n    }\n  },\n  \"models\": {\n    \"providers\": {\n      \"p\": {\n"
        "        \"api\": \"openai-completions\",\n        \"apiKey\": \"k\\\"\\n\",\n        \"baseUrl\": "
        "\"\",\n"
        "        \"models\": [\n          {\n            \"contextWindow\": 1000000,\n"
        "            \"cost\": {\n              \"cacheRead\": 0,\n              \"cacheWrite\": 0,\n"
        "              \"input\": 0,\n              \"output\": 0\n            },\n"
        "            \"id\": \"m/1\",\n            \"input\": [\n              \"text\",\n"
        "              \"image\"\n            ],\n            \"maxTokens\": 65536,\n"
        "            \"name\": \"m/1\",\n            \"reasoning\": false\n          }\n        ]\n"
        "      }\n    }\n  },\n  \"z\": {\n    \"a\": {},\n    \"b\": []\n  }\n}");
}

TEST(ConfigText, AFailedMergeLeavesTheValueAsItWas) {
    // The models member is acceptable and only defaults is not, so a merge that changed the value
    // as it went could already have added the provider before it failed.
    SortedJson root = parse_config_text(R"({"models":{},"agents":{"defaults":null}})").value();
    const SortedJson before = root;
    EXPECT_EQ(testing::failure_of(merge_provider(root, {"p", "k", "", ""})), "defaults is not an object");
    EXPECT_EQ(root, before);
}

}  // namespace
}  // namespace velmarinx
