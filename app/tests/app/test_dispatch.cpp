/*
 * Checks how a dispatcher accepts commands, runs them beside the caller and opens addresses for
 * the page. Command tests hand in a request with a recording reply and wait on that reply, because
 * the body may still be running when dispatch returns; a gate holds bodies in place, so the
 * results do not hang on timing. Address tests put a fake browser, and for tokened addresses a
 * fake port lookup, into the context. They then compare the answer, the address that was opened
 * and the ports that were asked about.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/dispatch.hpp"
#include "commands/command_table.hpp"
#include "testing/fixed_ports.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_reply.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;
using testing::RecordingReply;

// Lets a test hold bodies at a gate and see how many are inside at once.
class Gate {
  public:
    // Blocks until `count` callers are inside or the limit passes; true when they all met.
    bool meet(int count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        // The count is never lowered, so a gate serves one meeting only. With a count of 2, the
        // first caller raises it to 1 and sleeps; the second raises it to 2, wakes the first, and
        // both return true.
        ++inside_;
        changed_.notify_all();
        // The condition is tested again when the limit passes, so the result is false only if too
        // few callers have arrived by then.
        return changed_.wait_for(lock, limit, [&] { return inside_ >= count; });
    }
    void wait_open() {
        std::unique_lock lock(mutex_);
        // Because the flag is tested before sleeping, a body that arrives after open() passes
        // straight through.
        changed_.wait(lock, [&] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a waiter cannot test the flag, miss the notification and then
        // sleep for good. The gate stays open from here on.
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int inside_ = 0;
    bool open_ = false;
};

// The caller keeps its own shared pointer to the reply, which is how a test can read the answer
// after the request has been moved into the dispatcher.
CommandRequest request(std::string name, std::shared_ptr<RecordingReply> reply, Json args = Json::object()) {
    return CommandRequest{std::move(name), std::move(args), std::make_shared<NullEventSink>(),
                          std::move(reply)};
}

TEST(Dispatch, UnknownNameIsRefusedAndLeftUnanswered) {
    std::vector<CommandSpec> table{
        {"known_command", {}, [](const CommandCall&) { return Outcome::success(nullptr); }}};
    Dispatcher dispatcher(std::make_shared<CommandContext>(), table);
    auto reply = std::make_shared<RecordingReply>();
    EXPECT_FALSE(dispatcher.dispatch(request("Known_command", reply)));
    // A refused request must stay silent, so this waits a short time for an answer that should not
    // come. The name differs from the table's only in its capital letter.
    EXPECT_FALSE(reply->wait(50ms));
    EXPECT_EQ(command_not_found("Known_command"), "Command Known_command not found");
}

TEST(Dispatch, ReturnsBeforeTheBodyEnds) {
    // Declared before the dispatcher and so destroyed after it, since the body holds a reference
    // to the gate.
    Gate gate;
    std::vector<CommandSpec> table{{"blocked_command", {}, [&](const CommandCall&) {
                                        gate.wait_open();
                                        return Outcome::success("done");
                                    }}};
    Dispatcher dispatcher(std::make_shared<CommandContext>(), table);
    auto reply = std::make_shared<RecordingReply>();
    ASSERT_TRUE(dispatcher.dispatch(request("blocked_command", reply)));
    // This cannot race with the body: the gate is still closed, so the body is unable to finish.
    // If dispatch ran the body on the calling thread, the test would hang in the line above.
    EXPECT_TRUE(reply->answers().empty());
    gate.open();
    ASSERT_TRUE(reply->wait());
    EXPECT_EQ(reply->answers().at(0).text, R"("done")");
}

TEST(Dispatch, TwoSlowCallsOfOneCommandRunSideBySide) {
    Gate gate;
    // Each call waits inside its body until the other one is inside too: if calls were queued
    // or serialised, neither would meet the other.
    std::vector<CommandSpec> table{
        {"test_mirror_latency", {{"url", ArgKind::Text}}, [&](const CommandCall& call) {
             // If calls were run one after another, the first would give up after 10 seconds and
             // answer "ran alone". The waits of 20 seconds below are longer, so that failure is
             // reported instead of a bare timeout.
             bool met = gate.meet(2, 10s);
             return met ? Outcome::success(call.args.text("url")) : Outcome::failure("ran alone");
         }}};
    Dispatcher dispatcher(std::make_shared<CommandContext>(), table);
    auto first = std::make_shared<RecordingReply>();
    auto second = std::make_shared<RecordingReply>();
    ASSERT_TRUE(dispatcher.dispatch(request("test_mirror_latency", first, {{"url", "https://a"}})));
    ASSERT_TRUE(dispatcher.dispatch(request("test_mirror_latency", second, {{"url", "https://b"}})));
    ASSERT_TRUE(first->wait(20s));
    ASSERT_TRUE(second->wait(20s));
    EXPECT_EQ(first->answers().at(0).text, R"("https://a")");
    EXPECT_EQ(second->answers().at(0).text, R"("https://b")");
}

TEST(Dispatch, EveryProductionCommandIsAccepted) {
    Dispatcher dispatcher(std::make_shared<CommandContext>(), command_table());
    for (const auto& spec : command_table()) {
        // An unreadable payload makes every command with arguments fail before its body runs,
        // and the bodiless ones are not called: only acceptance is checked here.
        if (spec.args.empty()) continue;
        auto reply = std::make_shared<RecordingReply>();
        CommandRequest call{std::string(spec.name), CommandPayload(RawPayload{}),
                            std::make_shared<NullEventSink>(), reply};
        EXPECT_TRUE(dispatcher.dispatch(std::move(call))) << spec.name;
        // Waits inside the loop, so each command has answered before the next one is sent.
        ASSERT_TRUE(reply->wait()) << spec.name;
        EXPECT_EQ(reply->answers().size(), 1u);
    }
}

// Stands in for the system browser: records each address, and fails when given a failure text.
class FakeBrowser final : public BrowserOpener {
  public:
    explicit FakeBrowser(std::optional<std::string> failure) : failure_(std::move(failure)) {}
    Result<void> open(const std::string& url) const override {
        // Recorded before the failure is returned, so a failed opening still shows which address
        // was tried.
        opened.push_back(url);
        if (failure_) return Failure{*failure_};
        return {};
    }
    // Mutable so that the const open() can add to it.
    mutable std::vector<std::string> opened;

  private:
    std::optional<std::string> failure_;
};

struct OpenCase {
    std::string label;
    std::optional<std::string> browser_failure;
    std::optional<std::string> answer;
};

class DispatcherOpensUrl : public ::testing::TestWithParam<OpenCase> {};

// The opener plugin of the page reaches the same browser as our own commands, with the address
// escaped alike, and a failure reaches the page with the text that says what failed.
TEST_P(DispatcherOpensUrl, ThroughTheContextsBrowser) {
    auto browser = std::make_shared<FakeBrowser>(GetParam().browser_failure);
    auto context = std::make_shared<CommandContext>();
    context->os.browser = browser;
    Dispatcher handler(context, command_table());

    // The space (0x20) becomes "%20" and the quote (0x22) becomes "%22", while "?" and "=" pass
    // unchanged. The failing case expects the same escaped address, as escaping comes before the
    // browser is called.
    EXPECT_EQ(handler.open_url("https://example.test/a b\"?c=1"), GetParam().answer);
    EXPECT_EQ(browser->opened, std::vector<std::string>{"https://example.test/a%20b%22?c=1"});
}

INSTANTIATE_TEST_SUITE_P(Browsers, DispatcherOpensUrl,
                         ::testing::Values(OpenCase{"opened", std::nullopt, std::nullopt},
                                           OpenCase{"failed", "xdg-open not found",
                                                    "Failed to open browser: xdg-open not found"}),
                         testing::ParamLabel());

struct GuardCase {
    std::string label;
    std::string url;
    PortHolder holder;
    // What reaches the browser (nothing when empty) and the answer.
    std::string opened;
    std::optional<std::string> answer;
    // The ports expected to be looked up, in order. An empty list means that the lookup must not
    // be used at all.
    std::vector<std::uint16_t> asked;
};

class DispatcherOpensTokenedUrl : public ::testing::TestWithParam<GuardCase> {};

// The page keeps the newest dashboard address and may hand it over long after the gateway that
// took it has gone: the opener asks who holds the port now, as the launch and the dashboard do.
TEST_P(DispatcherOpensTokenedUrl, OnlyWhileThisUsersListenerHoldsThePort) {
    auto browser = std::make_shared<FakeBrowser>(std::nullopt);
    auto ports = std::make_shared<testing::FixedPorts>(GetParam().holder);
    auto context = std::make_shared<CommandContext>();
    context->os.browser = browser;
    context->os.ports = ports;
    Dispatcher handler(context, command_table());

    EXPECT_EQ(handler.open_url(GetParam().url), GetParam().answer);
    // An empty `opened` has to turn into an empty list: a list holding one empty string would mean
    // that the browser was called with no address.
    EXPECT_EQ(browser->opened, GetParam().opened.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{GetParam().opened});
    EXPECT_EQ(ports->asked(), GetParam().asked);
}

// Has all that brings in the port check: a loopback host, a written port and "token=" after the
// "#".
const std::string kTokened = "http://127.0.0.1:18790/#token=tok-4f9a2c7e";

// The holder decides only for a loopback address with a token. Held by this user, the address
// opens whole; held by others, nothing opens and the answer names the port; with nobody listening,
// it opens without its fragment, so the token is not sent along. The IPv6 row writes no port and
// uses http, hence 80. The last two rows name a foreign holder and still open unchanged, one for
// its host and the other because "#install" holds no token.
INSTANTIATE_TEST_SUITE_P(
    Holders, DispatcherOpensTokenedUrl,
    ::testing::Values(GuardCase{"ours", kTokened, PortHolder::Us, kTokened, std::nullopt, {18790}},
                      GuardCase{
                          "another_users",
                          kTokened,
                          PortHolder::Others,
                          "",
                          "Another program holds the gateway's port 18790: it is not this user's Velmarin "
                          "gateway, so its dashboard was not opened. Close that program and try again.",
                          {18790}},
                      GuardCase{"nobody_listening",
                                kTokened,
                                PortHolder::Nobody,
                                "http://127.0.0.1:18790/",
                                std::nullopt,
                                {18790}},
                      GuardCase{"ipv6_loopback_default_port",
                                "http://[::1]/#token=tok-4f9a2c7e",
                                PortHolder::Others,
                                "",
                                "Another program holds the gateway's port 80: it is not this user's Velmarin "
                                "gateway, so its dashboard was not opened. Close that program and try again.",
                                {80}},
                      GuardCase{"not_loopback",
                                "https://x.test/#token=tok-4f9a2c7e",
                                PortHolder::Others,
                                "https://x.test/#token=tok-4f9a2c7e",
                                std::nullopt,
                                {}},
                      GuardCase{"loopback_without_token",
                                "http://127.0.0.1:18790/#install",
                                PortHolder::Others,
                                "http://127.0.0.1:18790/#install",
                                std::nullopt,
                                {}}),
    testing::ParamLabel());

TEST(Dispatch, DispatchesOnlyTheTablesCommands) {
    std::vector<CommandSpec> table{
        {"known_command", {}, [](const CommandCall&) { return Outcome::success(7); }}};
    Dispatcher handler(std::make_shared<CommandContext>(), table);

    auto known = std::make_shared<RecordingReply>();
    ASSERT_TRUE(handler.dispatch(
        CommandRequest{"known_command", Json::object(), std::make_shared<NullEventSink>(), known}));
    // The body may run on another thread, so the answer is read only after this wait succeeds. The
    // number 7 arrives as the JSON text "7".
    ASSERT_TRUE(known->wait());
    EXPECT_EQ(known->answers().at(0).text, "7");

    auto unknown = std::make_shared<RecordingReply>();
    // A name that is not in the table gives false even though it has the form of a framework
    // command.
    EXPECT_FALSE(handler.dispatch(
        CommandRequest{"plugin:app|version", Json::object(), std::make_shared<NullEventSink>(), unknown}));
}

}  // namespace
}  // namespace velmarinx
