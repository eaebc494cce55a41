/*
 * Drives FrameworkCommands, which answers the plugin commands a page may call, against a fake host
 * that records what reaches it. A call goes in by name with JSON arguments and comes back as an
 * Outcome holding a value or an error text. App queries are answered from the identity given at
 * construction and event listeners are kept inside the object, while window queries, emitted
 * events and addresses to open go on to the host. Permission is not tested here: the calls go
 * straight to the command object.
 */
#include <gtest/gtest.h>

#include "framework/framework_commands.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

// Stands in for the window side. Events and addresses are stored in the order they arrive, so a
// test can check both what was passed on and that nothing was.
class FakeHost final : public FrameworkHost {
  public:
    std::optional<Outcome> window_command(std::string_view name, const Json&) override {
        if (name == "plugin:window|title") return Outcome::success("VelmarinX");
        // An empty optional means the host does not know the command, which is different from a
        // command that failed.
        return std::nullopt;
    }
    void emit(std::string_view event, const Json& payload) override { emitted.emplace_back(event, payload); }
    std::optional<std::string> open_url(const std::string& url) override {
        opened.push_back(url);
        return failure;
    }

    std::vector<std::pair<std::string, Json>> emitted;
    std::vector<std::string> opened;
    // What open_url returns: empty means the address was opened, a text is the error. Tests set it
    // before the call.
    std::optional<std::string> failure;
};

class FrameworkCommandsTest : public ::testing::Test {
  protected:
    Outcome call(std::string_view name, Json args = Json::object()) { return commands.call(name, args); }

    PermissionGrant grant = default_permission_grant();
    FakeHost host;
    // Members are built in the order they are declared, so grant and host have to stay above the
    // object that is constructed from them.
    FrameworkCommands commands{AppIdentity{"VelmarinX-Full", "0.4.5", "com.dorvel.velmarinx"}, grant, host};
};

TEST_F(FrameworkCommandsTest, AppQueries) {
    EXPECT_EQ(call("plugin:app|version").value(), "0.4.5");
    EXPECT_EQ(call("plugin:app|name").value(), "VelmarinX-Full");
    EXPECT_EQ(call("plugin:app|identifier").value(), "com.dorvel.velmarinx");
    // The title differs from the app name VelmarinX-Full, which shows that it came from the host
    // and not from the identity.
    EXPECT_EQ(call("plugin:window|title").value(), "VelmarinX");
}

TEST_F(FrameworkCommandsTest, AdmittedButNotCarriedSaysSo) {
    // The default grant allows these names, yet nothing carries them out. They must fail with a
    // message naming the command instead of seeming to succeed.
    for (std::string name : {"plugin:menu|new", "plugin:tray|set_icon", "plugin:window|available_monitors",
                             "plugin:opener|reveal_item_in_dir"}) {
        Outcome outcome = call(name);
        ASSERT_FALSE(outcome.ok()) << name;
        EXPECT_EQ(outcome.error(), "Command " + name + " is not supported");
    }
}

TEST_F(FrameworkCommandsTest, ListenersInOrderUntilUnlistened) {
    const Json target = {{"kind", "Any"}};
    Json first =
        call("plugin:event|listen", {{"event", "node-install-log"}, {"target", target}, {"handler", 7}})
            .value();
    Json second =
        call("plugin:event|listen", {{"event", "node-install-log"}, {"target", target}, {"handler", 9}})
            .value();
    (void)call("plugin:event|listen", {{"event", "other"}, {"target", target}, {"handler", 11}});
    // The number returned by listen is the only handle for unlisten, so two listeners on one event
    // need different numbers.
    ASSERT_TRUE(first.is_number_unsigned());
    EXPECT_NE(first, second);

    // Listeners come back in the order they were added, 7 before 9, and the one registered for
    // another event is left out.
    auto listeners = commands.listeners().listeners_for("node-install-log");
    ASSERT_EQ(listeners.size(), 2u);
    EXPECT_EQ(listeners[0].handler, 7u);
    EXPECT_EQ(listeners[1].handler, 9u);

    EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "node-install-log"}, {"eventId", first}}).ok());
    // Unlistening a number twice, or under another event's name, changes nothing.
    EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "node-install-log"}, {"eventId", first}}).ok());
    // The number is valid but belongs to node-install-log. The call still reports success, and the
    // listener with handler 9 must survive it.
    EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "other"}, {"eventId", second}}).ok());
    listeners = commands.listeners().listeners_for("node-install-log");
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(listeners[0].handler, 9u);
}

struct RejectCase {
    std::string label;
    std::string name;
    Json args;
    std::string error;
};

// Takes the commands and the fake host from the plain fixture and adds only the parameter, so
// GetParam can be used beside call.
class FrameworkCommandRejects : public FrameworkCommandsTest,
                                public ::testing::WithParamInterface<RejectCase> {};

TEST_P(FrameworkCommandRejects, NamesTheArgument) {
    Outcome outcome = call(GetParam().name, GetParam().args);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), GetParam().error);
    // A refused address must not have reached the host before the error was returned.
    EXPECT_TRUE(host.opened.empty());
}

// Argument errors name the argument and the command without its plugin prefix, and a missing key
// is worded differently from a value of the wrong type. The last case uses an https address, which
// would open by itself, so its error can only come from the chosen program.
INSTANTIATE_TEST_SUITE_P(
    Arguments, FrameworkCommandRejects,
    ::testing::Values(
        RejectCase{"listen_without_event",
                   "plugin:event|listen",
                   {{"handler", 1}},
                   "invalid args `event` for command `listen`: command listen missing required key event"},
        RejectCase{"listen_bad_event_name",
                   "plugin:event|listen",
                   {{"event", "a b"}, {"handler", 1}},
                   "invalid args `event` for command `listen`: expected a valid event name"},
        RejectCase{"listen_handler_text",
                   "plugin:event|listen",
                   {{"event", "a"}, {"handler", "1"}},
                   "invalid args `handler` for command `listen`: expected a callback number"},
        RejectCase{"listen_handler_negative",
                   "plugin:event|listen",
                   {{"event", "a"}, {"handler", -1}},
                   "invalid args `handler` for command `listen`: expected a callback number"},
        RejectCase{
            "unlisten_without_id",
            "plugin:event|unlisten",
            {{"event", "a"}},
            "invalid args `eventId` for command `unlisten`: command unlisten missing required key eventId"},
        RejectCase{"open_url_missing", "plugin:opener|open_url", Json::object(),
                   "invalid args `url` for command `open_url`: command open_url missing required key url"},
        RejectCase{"open_url_not_text",
                   "plugin:opener|open_url",
                   {{"url", 5}},
                   "invalid args `url` for command `open_url`: expected a string"},
        RejectCase{"open_file_url",
                   "plugin:opener|open_url",
                   {{"url", "file:///etc/passwd"}},
                   "Not allowed to open URL file:///etc/passwd"},
        RejectCase{"open_javascript_url",
                   "plugin:opener|open_url",
                   {{"url", "javascript:alert(1)"}},
                   "Not allowed to open URL javascript:alert(1)"},
        RejectCase{"open_with_program",
                   "plugin:opener|open_url",
                   {{"url", "https://a.test"}, {"with", "firefox"}},
                   "Opening with a chosen program is not supported"}),
    testing::ParamLabel());

TEST_F(FrameworkCommandsTest, OpenerHandsOverAddressesInScope) {
    EXPECT_TRUE(call("plugin:opener|open_url", {{"url", "https://a.test/x y"}}).ok());
    // A null program counts as none chosen, so the address is opened as usual.
    EXPECT_TRUE(call("plugin:opener|open_url", {{"url", "mailto:a@b.test"}, {"with", nullptr}}).ok());
    // Addresses reach the host unchanged, the space in the first one included.
    EXPECT_EQ(host.opened, (std::vector<std::string>{"https://a.test/x y", "mailto:a@b.test"}));

    host.failure = "Failed to open browser: no handler";
    Outcome failed = call("plugin:opener|open_url", {{"url", "tel:123"}});
    ASSERT_FALSE(failed.ok());
    // The host's error text is returned to the page word for word.
    EXPECT_EQ(failed.error(), "Failed to open browser: no handler");
}

TEST_F(FrameworkCommandsTest, EmitFromThePageGoesToTheHost) {
    EXPECT_TRUE(call("plugin:event|emit", {{"event", "ping"}, {"payload", {{"n", 1}}}}).ok());
    // No payload is given here, and the host must still receive the event, with null as its
    // payload. The host's emit takes no target, so the target is not passed on.
    EXPECT_TRUE(call("plugin:event|emit_to", {{"target", {{"kind", "Any"}}}, {"event", "ping"}}).ok());
    ASSERT_EQ(host.emitted.size(), 2u);
    EXPECT_EQ(host.emitted[0].second, (Json{{"n", 1}}));
    EXPECT_TRUE(host.emitted[1].second.is_null());
}

}  // namespace
}  // namespace velmarinx
