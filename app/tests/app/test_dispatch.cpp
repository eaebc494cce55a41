#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "app/dispatch.hpp"
#include "commands/command_table.hpp"
#include "support/recording_reply.hpp"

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
        ++inside_;
        changed_.notify_all();
        return changed_.wait_for(lock, limit, [&] { return inside_ >= count; });
    }
    void wait_open() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int inside_ = 0;
    bool open_ = false;
};

CommandRequest request(std::string name, std::shared_ptr<RecordingReply> reply, Json args = Json::object()) {
    return CommandRequest{std::move(name), std::move(args), std::make_shared<NullEventSink>(),
                          std::move(reply)};
}

TEST(Dispatch, UnknownNameIsRefusedAndLeftUnanswered) {
    std::vector<CommandSpec> table{{"known_command", {}, [](const CommandCall&) { return Outcome::null(); }}};
    Dispatcher dispatcher(std::make_shared<CommandContext>(), table);
    auto reply = std::make_shared<RecordingReply>();
    EXPECT_FALSE(dispatcher.dispatch_command(request("Known_command", reply)));
    EXPECT_FALSE(reply->wait(50ms));
    EXPECT_EQ(command_not_found("Known_command"), "Command Known_command not found");
}

TEST(Dispatch, ReturnsBeforeTheBodyEnds) {
    Gate gate;
    std::vector<CommandSpec> table{{"blocked_command", {}, [&](const CommandCall&) {
                                        gate.wait_open();
                                        return Outcome::value("done");
                                    }}};
    Dispatcher dispatcher(std::make_shared<CommandContext>(), table);
    auto reply = std::make_shared<RecordingReply>();
    ASSERT_TRUE(dispatcher.dispatch_command(request("blocked_command", reply)));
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
             bool met = gate.meet(2, 10s);
             return met ? Outcome::value(call.args.text("url")) : Outcome::error("ran alone");
         }}};
    Dispatcher dispatcher(std::make_shared<CommandContext>(), table);
    auto first = std::make_shared<RecordingReply>();
    auto second = std::make_shared<RecordingReply>();
    ASSERT_TRUE(dispatcher.dispatch_command(request("test_mirror_latency", first, {{"url", "https://a"}})));
    ASSERT_TRUE(dispatcher.dispatch_command(request("test_mirror_latency", second, {{"url", "https://b"}})));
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
        if (spec.args.empty() || spec.args.front().kind == ArgKind::AppHandle) continue;
        auto reply = std::make_shared<RecordingReply>();
        CommandRequest call{std::string(spec.name), CommandPayload(RawPayload{}),
                            std::make_shared<NullEventSink>(), reply};
        EXPECT_TRUE(dispatcher.dispatch_command(std::move(call))) << spec.name;
        ASSERT_TRUE(reply->wait()) << spec.name;
        EXPECT_EQ(reply->answers().size(), 1u);
    }
}

}  // namespace
}  // namespace velmarinx
