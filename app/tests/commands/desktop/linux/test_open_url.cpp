/*
 * Checks which addresses the command hands to the browser, and in what form. The sandbox's browser
 * writes to a file in place of opening anything, so the tests read that file to see what was
 * handed over and take its absence to mean that nothing was. The table covers schemes and escaping
 * with the port reported as ours; separate tests cover a port held by others, a browser failure
 * and the command run as its own program.
 */
#include <gtest/gtest.h>

#include "commands/desktop/open_url.hpp"
#include "testing/fixed_ports.hpp"
#include "testing/linux/run_program.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_sink.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using testing::read_file;
using testing::TempDir;

struct OpenUrlCase {
    std::string label;
    std::string url;
    bool opened;
    std::optional<std::string> handed_over = std::nullopt;  // when not the address unchanged
};

class OpenUrl : public ::testing::TestWithParam<OpenUrlCase> {
  protected:
    TempDir root;
    // Needs root, declared above it, to be initialised already. The helper is static, so it
    // touches no member of the half-built fixture.
    CommandContext context = ours_on_every_port(testing::sandbox_context(root.path()));
    std::filesystem::path recorder = root / "opened-urls.txt";

    // The holder of a tokened address's port is asked about below, on its own.
    static CommandContext ours_on_every_port(CommandContext context) {
        // Makes the Http case, which names port 18789, independent of what the machine happens to
        // be running.
        context.os.ports = std::make_shared<testing::FixedPorts>(PortHolder::Us);
        return context;
    }
};

TEST_P(OpenUrl, OpensOnlyHttpAndHttpsAddressesEscaped) {
    CommandArgs args;
    args.set("url", GetParam().url);
    testing::RecordingSink window;
    Outcome outcome = open_url(CommandCall{context, args, window});
    if (GetParam().opened) {
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_TRUE(outcome.value().is_null());
        // The whole file is compared, so a second hand-over would fail here too.
        EXPECT_EQ(read_file(recorder), GetParam().handed_over.value_or(GetParam().url) + "\n");
    } else {
        ASSERT_FALSE(outcome.ok());
        // The refused address is echoed unescaped; for the Empty case the message ends after the
        // colon and space.
        EXPECT_EQ(outcome.error(), "Disallowed URL scheme: " + GetParam().url);
        EXPECT_FALSE(std::filesystem::exists(recorder));
    }
}

// Spaces become %20, double quotes %22 and the bar %7C. Existing percent escapes are not escaped
// again, so %22 doesn't turn into %2522, and non-ASCII bytes pass unchanged. The scheme test is
// case-sensitive and looks at the very start, which is why one leading space is enough to be
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenUrl,
    ::testing::Values(
        OpenUrlCase{"Https", "https://example.test/download?a=1&b=2|c", true,
                    "https://example.test/download?a=1&b=2%7Cc"},
        OpenUrlCase{"Http", "http://127.0.0.1:18789/#token=x y", true, "http://127.0.0.1:18789/#token=x%20y"},
        // A handler registered as `"browser.exe" "%1"` would take it for three arguments.
        OpenUrlCase{"QuoteAndSpaces", "http://x.example/a b\" --injected-flag \"c", true,
                    "http://x.example/a%20b%22%20--injected-flag%20%22c"},
        OpenUrlCase{"EscapesAndNonAsciiKept", "https://x.example/%E5%BC%A0/\xE5\xBC\xA0?q=%22", true},
        // The prefix alone is judged, byte for byte.
        OpenUrlCase{"HttpAlone", "http://", true}, OpenUrlCase{"HttpsAlone", "https://", true},
        OpenUrlCase{"CapitalScheme", "HTTP://example.test/", false},
        OpenUrlCase{"MixedCaseScheme", "Https://example.test/", false},
        OpenUrlCase{"Ftp", "ftp://example.test/", false},
        OpenUrlCase{"LeadingSpace", " https://example.test/", false}, OpenUrlCase{"Empty", "", false},
        OpenUrlCase{"HttpsCutShort", "https:/", false}, OpenUrlCase{"File", "file:///etc/passwd", false},
        OpenUrlCase{"JavaScript", "javascript:alert(1)", false}),
    testing::ParamLabel());

// The command asks who holds a tokened loopback address's port, as the page's opener does, however
// the address spells this machine.
TEST(OpenUrlGuard, HandsNoTokenToAnotherUsersListener) {
    for (const std::string host :
         {"localhost", "127.0.0.1", "127.1", "[::1]", "localhost.", "0x7f000001", "2130706433", "0177.0.0.1",
          "[::ffff:127.0.0.1]", "[::ffff:7f00:1]", "0.0.0.0", "app.localhost"}) {
        // A new folder per host keeps an address recorded in one round from affecting the next.
        TempDir root;
        CommandContext context = testing::sandbox_context(root.path());
        context.os.ports = std::make_shared<testing::FixedPorts>(PortHolder::Others);
        CommandArgs args;
        args.set("url", "http://" + host + ":18790/#token=tok-4f9a2c7e");
        testing::RecordingSink window;
        Outcome outcome = open_url(CommandCall{context, args, window});
        ASSERT_FALSE(outcome.ok()) << host;
        EXPECT_TRUE(outcome.error().starts_with("Another program holds the gateway's port 18790: "))
            << host << ": " << outcome.error();
        EXPECT_FALSE(std::filesystem::exists(root / "opened-urls.txt")) << host;
    }
}

TEST(OpenUrlFailure, PassesTheBrowserErrorThrough) {
    TempDir root;
    CommandContext context = testing::sandbox_context(root.path());
    // The parent folder doesn't exist, so the recorder can't create its file; that system error
    // becomes the text after the colon.
    context.os.browser = std::make_shared<RecordingBrowser>(root / "no-such-folder/urls.txt");
    CommandArgs args;
    args.set("url", "https://example.test/");
    testing::RecordingSink window;
    Outcome outcome = open_url(CommandCall{context, args, window});
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "Failed to open browser: No such file or directory");
}

TEST(OpenUrlThroughInvoke, RecordsTheAddressInTheTestProfilesFile) {
    TempDir root;
    auto recorder = root / "opened.txt";
    auto profile = root / "profile.json";
    testing::write_file(profile, R"({"openedUrlsFile": ")" + recorder.string() + R"("})");
    const std::string invoke = std::string(VELMARINX_BIN_DIR) + "/velmarinx-invoke";
    std::map<std::string, std::string> env{{"VELMARINX_TEST_PROFILE", profile.string()},
                                           {"HOME", (root / "home").string()}};

    auto accepted = testing::run_program(invoke, {"open_url", R"({"url":"https://x.test/?a=1&b=2"})"}, env);
    EXPECT_EQ(accepted.out, "ok null\n") << accepted.err;
    EXPECT_EQ(read_file(recorder), "https://x.test/?a=1&b=2\n");

    auto refused = testing::run_program(invoke, {"open_url", R"({"url":"file:///etc/passwd"})"}, env);
    EXPECT_EQ(refused.out, "error \"Disallowed URL scheme: file:///etc/passwd\"\n");
    // Still the one line from the accepted call, so the refused one added nothing.
    EXPECT_EQ(read_file(recorder), "https://x.test/?a=1&b=2\n");
}

}  // namespace
}  // namespace velmarinx
