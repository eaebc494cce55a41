#include <gtest/gtest.h>

#include <string>

#include "commands/install/install_events.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_sink.hpp"

namespace velmarinx {
namespace {

struct CleaningCase {
    std::string label;
    std::string line;
    std::string sent;
};

class LogLineCleaning : public ::testing::TestWithParam<CleaningCase> {};

TEST_P(LogLineCleaning, SendsTheLineWithoutTerminalSequences) {
    testing::RecordingSink window;
    emit_log(window, kNodeInstallStage, GetParam().line);
    auto events = window.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "node-install-log");
    EXPECT_EQ(events[0].second, Json(GetParam().sent));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LogLineCleaning,
    ::testing::Values(CleaningCase{"plain", "added 12 packages", "added 12 packages"},
                      CleaningCase{"colour_around_word", "\x1b[32mdone\x1b[0m", "done"},
                      CleaningCase{"escape_paren_alone_removed", "a\x1b(Bxyz", "a(Bxyz"},
                      CleaningCase{"escape_at_end", "tail\x1b", "tail"},
                      CleaningCase{"tilde_sequence_eats_first_letter", "\x1b[2~ 12 words", "ords"},
                      CleaningCase{"no_letter_drops_rest", "keep\x1b[12;34~ 5 6", "keep"},
                      CleaningCase{"double_escape", "\x1b\x1b[31mred", "red"},
                      CleaningCase{"only_sequence", "\x1b[0m", ""}, CleaningCase{"empty", "", ""},
                      CleaningCase{"control_characters_stay", "a\rb\tc\x07", "a\rb\tc\x07"},
                      CleaningCase{"multibyte_text_kept", "\x1b[1m\xe5\xae\x89\xe8\xa3\x85\x1b[0m ok",
                                   "\xe5\xae\x89\xe8\xa3\x85 ok"}),
    testing::ParamLabel());

TEST(InstallEvents, ProgressPayloadHasMessageThenPercent) {
    testing::RecordingSink window;
    emit_progress(window, kVelmarinInstallStage, 42, "Installing...");
    auto events = window.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "velmarin-install-progress");
    EXPECT_EQ(events[0].second.dump(), R"({"message":"Installing...","percent":42})");
}

TEST(InstallEvents, AFailingWindowDoesNotStopTheCaller) {
    class RefusingWindow final : public EventSink {
      public:
        void emit(std::string_view, const Json&) override { throw std::runtime_error("window gone"); }
    } window;
    EXPECT_NO_THROW(emit_progress(window, kNodeInstallStage, 1, "x"));
    EXPECT_NO_THROW(emit_log(window, kNodeInstallStage, "x"));
}

}  // namespace
}  // namespace velmarinx
