/*
 * Runs WindowCore without a real window, through a subclass that supplies the facts and counts the
 * requests. A command goes in by name and comes back as an optional Outcome: empty when the core
 * has no such command, otherwise a JSON value or an error. Events take another path: a listener is
 * registered through the command table, and deliver then reaches it through the call_listener
 * override. Each test builds its own window, so counters and subscriptions start fresh.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/window_core.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

// A window whose facts are set by the test, and which records what the core asks of it.
class FakeWindow final : public WindowCore {
  public:
    // An empty context and a null second argument are enough for the window commands and the event
    // delivery tested here.
    FakeWindow() : WindowCore(AppContext{}, nullptr) {}

    using WindowCore::commands_;

    // Handed out by value whenever the core asks, so a test sets it before sending the command.
    WindowFacts facts;
    bool has_dev_tools = true;
    int dev_tools_toggles = 0;
    int maximize_toggles = 0;
    // Handler number and message of each delivery, in the order the core made them.
    std::vector<std::pair<std::uint64_t, std::string>> called;

  private:
    void call_listener(std::uint64_t handler, const std::string& message) override {
        called.emplace_back(handler, message);
    }
    WindowFacts window_facts() override { return facts; }
    // The result tells the core whether the command exists at all: false makes window_command come
    // back empty, as for an unknown name, and the counter stays as it was.
    bool toggle_dev_tools() override {
        if (!has_dev_tools) return false;
        ++dev_tools_toggles;
        return true;
    }
    void toggle_maximize() override { ++maximize_toggles; }
};

// Inner and outer values differ in every number, so a query that reads the wrong one shows up. The
// flags that are easily confused differ too: maximized is true while maximizable keeps its
// default, and minimizable is true while minimized keeps its own. The flags not set here are
// expected as false.
WindowFacts sample_facts() {
    WindowFacts facts;
    facts.title = "VelmarinX";
    facts.inner_width = 800;
    facts.inner_height = 600;
    facts.outer_width = 802;
    facts.outer_height = 630;
    facts.inner_x = 11;
    facts.inner_y = 41;
    facts.outer_x = 10;
    facts.outer_y = 12;
    facts.scale_factor = 1.5;
    facts.maximized = true;
    facts.minimizable = true;
    facts.always_on_top = true;
    return facts;
}

// The answer is compared as dumped text, so member order and number format count: width comes
// before height, and 1.5 is written just so.
struct QueryCase {
    std::string label;
    std::string name;
    std::string answer;  // JSON text
};

class WindowQueries : public ::testing::TestWithParam<QueryCase> {};

// Every backend's window queries are answered here from its facts: each name reads its own fact.
TEST_P(WindowQueries, AnswerFromTheWindowsFacts) {
    FakeWindow window;
    window.facts = sample_facts();
    std::optional<Outcome> answer = window.window_command(GetParam().name, Json::object());
    // An empty optional would mean an unknown command, an Outcome that is not ok a failed one.
    // Both are ruled out before the value is read.
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->ok()) << answer->error();
    EXPECT_EQ(answer->value().dump(), GetParam().answer);
}

// inner_size and webview_size go by different plugin names but answer from the same pair of facts.
INSTANTIATE_TEST_SUITE_P(
    Queries, WindowQueries,
    ::testing::Values(QueryCase{"title", "plugin:window|title", R"("VelmarinX")"},
                      QueryCase{"inner_size", "plugin:window|inner_size", R"({"width":800,"height":600})"},
                      QueryCase{"webview_size", "plugin:webview|webview_size",
                                R"({"width":800,"height":600})"},
                      QueryCase{"outer_size", "plugin:window|outer_size", R"({"width":802,"height":630})"},
                      QueryCase{"inner_position", "plugin:window|inner_position", R"({"x":11,"y":41})"},
                      QueryCase{"outer_position", "plugin:window|outer_position", R"({"x":10,"y":12})"},
                      QueryCase{"scale_factor", "plugin:window|scale_factor", "1.5"},
                      QueryCase{"is_focused", "plugin:window|is_focused", "false"},
                      QueryCase{"is_maximized", "plugin:window|is_maximized", "true"},
                      QueryCase{"is_minimized", "plugin:window|is_minimized", "false"},
                      QueryCase{"is_fullscreen", "plugin:window|is_fullscreen", "false"},
                      QueryCase{"is_resizable", "plugin:window|is_resizable", "false"},
                      QueryCase{"is_maximizable", "plugin:window|is_maximizable", "false"},
                      QueryCase{"is_minimizable", "plugin:window|is_minimizable", "true"},
                      QueryCase{"is_closable", "plugin:window|is_closable", "false"},
                      QueryCase{"is_decorated", "plugin:window|is_decorated", "false"},
                      QueryCase{"is_visible", "plugin:window|is_visible", "false"},
                      QueryCase{"is_enabled", "plugin:window|is_enabled", "false"},
                      QueryCase{"is_always_on_top", "plugin:window|is_always_on_top", "true"}),
    testing::ParamLabel());

TEST(WindowCore, TogglesAnswerNullAndDevToolsOnlyWhereTheBuildHasThem) {
    FakeWindow window;
    std::optional<Outcome> maximized = window.window_command("plugin:window|internal_toggle_maximize", {});
    // The optional is tested first, so an unknown command fails the assertion instead of being
    // dereferenced.
    ASSERT_TRUE(maximized && maximized->ok());
    EXPECT_TRUE(maximized->value().is_null());
    EXPECT_EQ(window.maximize_toggles, 1);

    std::optional<Outcome> tools = window.window_command("plugin:webview|internal_toggle_devtools", {});
    ASSERT_TRUE(tools && tools->ok());
    EXPECT_TRUE(tools->value().is_null());
    EXPECT_EQ(window.dev_tools_toggles, 1);

    // The same window and command as before; only the answer of toggle_dev_tools changes, and the
    // command now counts as unknown rather than failed.
    window.has_dev_tools = false;
    EXPECT_FALSE(window.window_command("plugin:webview|internal_toggle_devtools", {}).has_value());
    EXPECT_FALSE(window.window_command("plugin:window|center", {}).has_value());
    // Closing is the user's alone: the page has no command that closes the window.
    EXPECT_FALSE(window.window_command("plugin:window|destroy", {}).has_value());
}

// An event reaches each page listener of its name, in the order they subscribed, and no other.
TEST(WindowCore, DeliversAnEventToEachListenerOfItsName) {
    FakeWindow window;
    const Json target = {{"kind", "Any"}};
    // The listener of another name stands between the two that match, so both the skipping and the
    // order are put to the test: 7 and 9 are called, 8 is not.
    const std::pair<const char*, int> subscriptions[] = {
        {"node-install-log", 7}, {"other", 8}, {"node-install-log", 9}};
    for (const auto& [event, handler] : subscriptions) {
        Json args = {{"event", event}, {"target", target}, {"handler", handler}};
        // Subscribing goes through the command table, with the handler number as the address for
        // later deliveries.
        ASSERT_TRUE(window.commands_.call("plugin:event|listen", args).ok());
    }
    window.deliver("node-install-log", R"("line")");
    // Asserted because the next lines index both entries.
    ASSERT_EQ(window.called.size(), 2u);
    EXPECT_EQ(window.called[0].first, 7u);
    EXPECT_EQ(window.called[1].first, 9u);
    // The payload is JSON text, and its quotes must still be there in the message the listener
    // gets.
    EXPECT_NE(window.called[0].second.find(R"("line")"), std::string::npos) << window.called[0].second;
}

}  // namespace
}  // namespace velmarinx
