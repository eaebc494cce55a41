/*
 * Checks a command handler from two sides: opening an address and dispatching a command by name.
 * For the first, a recording browser is placed in the shared context, so the test can compare the
 * answer as well as the exact text that reached the browser. For the second, a table with a single
 * row and a recording reply show which names are taken, and the test waits for the answer before
 * it reads it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_command_handler.hpp"
#include "commands/command_table.hpp"
#include "support/param_label.hpp"
#include "support/recording_reply.hpp"

namespace velmarinx {
namespace {

using testing::RecordingReply;

// Stands in for the system browser: records each address, and fails when given a failure text.
class FakeBrowser final : public BrowserOpener {
  public:
    explicit FakeBrowser(std::optional<std::string> failure) : failure_(std::move(failure)) {}
    Result<void> open(const std::string& url) const override {
        opened.push_back(url);
        // The address is already recorded here, so the failing case also expects one opened entry.
        if (failure_) return Failure{*failure_};
        return {};
    }
    // Mutable because open() is const and still has to record its call.
    mutable std::vector<std::string> opened;

  private:
    std::optional<std::string> failure_;
};

// An absent `browser_failure` makes the browser succeed, and an absent `answer` means that no
// error comes back.
struct OpenCase {
    std::string label;
    std::optional<std::string> browser_failure;
    std::optional<std::string> answer;
};

class HandlerOpensUrl : public ::testing::TestWithParam<OpenCase> {};

// The opener plugin of the page reaches the same browser as our own commands, and a failure
// reaches the page with the text that says what failed.
TEST_P(HandlerOpensUrl, ThroughTheContextsBrowser) {
    auto browser = std::make_shared<FakeBrowser>(GetParam().browser_failure);
    auto context = std::make_shared<CommandContext>();
    context->os.browser = browser;
    AppCommandHandler handler(context, command_table());

    EXPECT_EQ(handler.open_url("https://example.test/a b?c=1"), GetParam().answer);
    EXPECT_EQ(browser->opened, std::vector<std::string>{"https://example.test/a b?c=1"});
}

INSTANTIATE_TEST_SUITE_P(Browsers, HandlerOpensUrl,
                         ::testing::Values(OpenCase{"opened", std::nullopt, std::nullopt},
                                           OpenCase{"failed", "xdg-open not found",
                                                    "Failed to open browser: xdg-open not found"}),
                         testing::ParamLabel());

TEST(AppCommandHandler, DispatchesOnlyTheTablesCommands) {
    std::vector<CommandSpec> table{
        {"known_command", {}, [](const CommandCall&) { return Outcome::value(7); }}};
    AppCommandHandler handler(std::make_shared<CommandContext>(), table);

    auto known = std::make_shared<RecordingReply>();
    ASSERT_TRUE(handler.dispatch(
        CommandRequest{"known_command", Json::object(), std::make_shared<NullEventSink>(), known}));
    ASSERT_TRUE(known->wait());
    EXPECT_EQ(known->answers().at(0).text, "7");

    // This reply is not waited for: the false result alone shows that a name outside the table is
    // refused.
    auto unknown = std::make_shared<RecordingReply>();
    EXPECT_FALSE(handler.dispatch(
        CommandRequest{"plugin:app|version", Json::object(), std::make_shared<NullEventSink>(), unknown}));
}

}  // namespace
}  // namespace velmarinx
