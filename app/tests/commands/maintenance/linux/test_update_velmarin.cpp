/*
 * Runs update_velmarin with fake velmarin and npm programs and checks the answer and the exact
 * commands started. The expected path is velmarin's own update first, npm install only if that
 * update exits with an error, and then a version query whose output becomes the answer. Each
 * UpdateCase sets what the fakes answer at these three points, and the test also checks that none
 * of the started processes is left running. A last test covers a machine without velmarin.
 */
#include <gtest/gtest.h>

#include "commands/maintenance/linux/maintenance_fixture.hpp"
#include "commands/maintenance/update_velmarin.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct UpdateCase {
    std::string label;
    Json update;       // velmarin update; null: the fake's default (succeeds)
    Json npm_install;  // null: npm cannot be started
    Json version;      // velmarin --version; null: the fake's default ("2026.3.1")
    bool ok;
    std::string answer;  // the version, or the error text
    std::vector<std::string> commands;
    // Limits at this scale: a hang case at 0.005 (3 s for the update and npm); the others leave
    // the version query its time on a busy machine.
    double scale = 0.5;
    std::chrono::milliseconds floor = testing::kBusyMachineFloor;  // kLimitsRunOut for a hang case
};

// The final line feed is kept in the combined error: it and the separator's own line feed make the
// blank line before "npm fallback:".
const Json kFails = {{"exit", 1}, {"stderr", "update: registry unreachable\n"}};
const Json kInstalled = {{"exit", 0}, {"stdout", "changed 1 package\n"}};

class Update : public testing::MaintenanceFixture, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(Update, TriesVelmarinThenNpmAndReadsTheVersion) {
    const UpdateCase& c = GetParam();
    context(c.scale, c.floor);
    if (!c.update.is_null()) fake.on("update", c.update);
    // Also set up for cases that never reach npm; there the expected commands show that it was not
    // started.
    if (c.npm_install.is_null())
        fake.remove("npm");
    else
        fake.on("npm install", c.npm_install);
    if (!c.version.is_null()) fake.on("--version", c.version);

    Outcome outcome = run(update_velmarin);
    // Ends the test on a mismatch, since the next line reads the value or the error according to
    // the outcome.
    ASSERT_EQ(outcome.ok(), c.ok) << (outcome.ok() ? outcome.value().dump() : outcome.error());
    EXPECT_EQ(outcome.ok() ? outcome.value().get<std::string>() : outcome.error(), c.answer);
    EXPECT_EQ(commands(), c.commands);
    for (const auto& call : fake.calls())
        EXPECT_TRUE(testing::wait_until_ended(call.pid));
}

const std::vector<std::string> kOwnUpdate = {"velmarin update", "velmarin --version"};
// The version is asked of velmarin after either way of updating, so npm's own output never serves
// as the answer.
const std::vector<std::string> kFallback = {"velmarin update", "npm install -g velmarin@latest",
                                            "velmarin --version"};

// Only an update that exits with an error leads to npm; one that hangs ends the call with its own
// error, even though npm would have worked. The hang cases wait 600 s * 0.005 = 3 s, but the text
// names the unscaled 600s. Once an update has worked, a version query that fails or prints only
// blanks gives "unknown" and still counts as success, while a good version is trimmed: "
// 2026.4.0\r\n" becomes "2026.4.0".
INSTANTIATE_TEST_SUITE_P(
    Cases, Update,
    ::testing::Values(
        UpdateCase{
            "own_update", nullptr, kInstalled, {{"stdout", " 2026.4.0\r\n"}}, true, "2026.4.0", kOwnUpdate},
        UpdateCase{"npm_fallback_leaves_no_trace_of_the_first_failure", kFails, kInstalled, nullptr, true,
                   "2026.3.1", kFallback},
        UpdateCase{"both_fail_with_both_error_outputs_untrimmed",
                   kFails,
                   {{"exit", 1}, {"stdout", "ignored"}, {"stderr", "npm ERR! code E404\n\n"}},
                   nullptr,
                   false,
                   "Update failed: update: registry unreachable\n\nnpm fallback: npm ERR! code E404\n\n",
                   {"velmarin update", "npm install -g velmarin@latest"}},
        UpdateCase{"version_unreadable_after_the_update",
                   nullptr,
                   kInstalled,
                   {{"exit", 2}, {"stdout", "2026.4.0"}},
                   true,
                   "unknown",
                   kOwnUpdate},
        UpdateCase{"version_blank_after_the_update",
                   nullptr,
                   kInstalled,
                   {{"stdout", " \n"}},
                   true,
                   "unknown",
                   kOwnUpdate},
        UpdateCase{"npm_cannot_start",
                   kFails,
                   nullptr,
                   nullptr,
                   false,
                   "Failed to update via npm: program not found",
                   {"velmarin update"}},
        UpdateCase{"update_hangs",
                   {{"hang", true}},
                   kInstalled,
                   nullptr,
                   false,
                   "Failed to update velmarin: timed out after 600s",
                   {"velmarin update"},
                   0.005,
                   testing::kLimitsRunOut},
        UpdateCase{"npm_hangs",
                   kFails,
                   {{"hang", true}},
                   nullptr,
                   false,
                   "Failed to update via npm: timed out after 600s",
                   {"velmarin update", "npm install -g velmarin@latest"},
                   0.005,
                   testing::kLimitsRunOut}),
    testing::ParamLabel());

// A missing velmarin is an error from the start: npm is not tried as a way to install it.
TEST_F(Update, WithoutVelmarinNothingRuns) {
    fake.remove("velmarin");
    Outcome outcome = run(update_velmarin);
    EXPECT_EQ(outcome.ok() ? "" : outcome.error(), "velmarin is not installed or not in PATH");
    EXPECT_TRUE(commands().empty());
}

}  // namespace
}  // namespace velmarinx
