/*
 * Checks that the log export writes the given lines to a file named after the current Unix second
 * and replies with that file's path. The fixture puts a temporary home and a stopped clock into
 * the command context, which makes the file name predictable. The last tests cover the timestamp
 * helper by itself and the command run as a separate program.
 */
#include <gtest/gtest.h>

#include "commands/desktop/export_logs.hpp"
#include "testing/linux/run_program.hpp"
#include "testing/recording_sink.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::TempDir;

class FixedClock final : public Clock {
  public:
    explicit FixedClock(std::chrono::system_clock::time_point now) : now_(now) {}
    std::chrono::system_clock::time_point wall_now() const override { return now_; }
    std::chrono::steady_clock::time_point steady_now() const override { return {}; }
    void sleep_for(std::chrono::milliseconds) const override {}

  private:
    std::chrono::system_clock::time_point now_;
};

std::chrono::system_clock::time_point at(std::chrono::milliseconds since_epoch) {
    return std::chrono::system_clock::time_point(since_epoch);
}

class ExportLogs : public ::testing::Test {
  protected:
    // Runs the command in this process with the fixture's context as it stands, so a test can swap
    // the clock first.
    Outcome run(std::vector<std::string> lines) {
        CommandArgs args;
        args.set("logs", std::move(lines));
        testing::RecordingSink window;
        return export_logs(CommandCall{context, args, window});
    }

    // Members are initialised in the order declared. The context and the paths are built from
    // root, so root has to stay first.
    TempDir root;
    CommandContext context = [this] {
        auto made = testing::sandbox_context(root.path());
        // The 999 ms must be dropped: 1765950000999 ms becomes second 1765950000, as in the file
        // name below, while rounding would give 1765950001.
        made.clock = std::make_shared<FixedClock>(at(1765950000999ms));
        return made;
    }();
    std::filesystem::path logs = root / "home/.velmarin/logs";
    std::filesystem::path file = logs / "install-log-1765950000.txt";
};

TEST_F(ExportLogs, JoinsTheLinesWithLineFeedsOnly) {
    Outcome outcome = run({"a", "b"});
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), file.string());
    EXPECT_EQ(read_file(file), "a\nb");
}

TEST_F(ExportLogs, KeepsTheTextsExactly) {
    // Non-ASCII bytes, outer spaces and a carriage return must come through. The empty middle line
    // shows as two line feeds in a row, and the last text's own line feed gets no extra one after
    // it.
    const std::string texts = " \xE5\xAE\x89\xE8\xA3\x85 \r";
    ASSERT_TRUE(run({texts, "", "end\n"}).ok());
    EXPECT_EQ(read_file(file), texts + "\n\nend\n");
}

TEST_F(ExportLogs, EmptyListWritesAnEmptyFile) {
    Outcome outcome = run({});
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(read_file(file), "");
}

TEST_F(ExportLogs, SecondExportInTheSameSecondReplacesTheFirst) {
    testing::write_file(logs / "gateway.err.log", "kept");
    // The first text is the longer one, so its tail would show if the file were overwritten
    // without being truncated.
    ASSERT_TRUE(run({"first export, longer"}).ok());
    ASSERT_TRUE(run({"second"}).ok());
    EXPECT_EQ(read_file(file), "second");
    EXPECT_EQ(read_file(logs / "gateway.err.log"), "kept");
}

TEST_F(ExportLogs, ClockBefore1970GivesTimestampZero) {
    // Five seconds before the epoch would be -5; the file name uses 0 instead.
    context.clock = std::make_shared<FixedClock>(at(-5000ms));
    Outcome outcome = run({"x"});
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value(), (logs / "install-log-0.txt").string());
}

TEST_F(ExportLogs, LogFolderTakenByAFileFails) {
    testing::write_file(logs, "not a folder");
    Outcome outcome = run({"x"});
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().rfind("Failed to create log directory: ", 0), 0u) << outcome.error();
}

TEST_F(ExportLogs, UnwritableFileFails) {
    std::filesystem::create_directories(file);  // a folder where the file goes
    Outcome outcome = run({"x"});
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "Failed to write log file: Is a directory");
}

TEST(UnixTimestamp, WholeSecondsInDecimal) {
    EXPECT_EQ(unix_timestamp_secs(FixedClock(at(0ms))), "0");
    EXPECT_EQ(unix_timestamp_secs(FixedClock(at(999ms))), "0");
    EXPECT_EQ(unix_timestamp_secs(FixedClock(at(1000ms))), "1");
    EXPECT_EQ(unix_timestamp_secs(FixedClock(at(-1ms))), "0");
}

TEST(ExportLogsThroughInvoke, WritesUnderTheGivenHome) {
    TempDir root;
    const std::string invoke = std::string(VELMARINX_BIN_DIR) + "/velmarinx-invoke";
    auto result = testing::run_program(invoke, {"export_logs", R"({"logs":["one","two"]})"},
                                       {{"HOME", (root / "home").string()}});
    ASSERT_EQ(result.out.rfind("ok \"", 0), 0u) << result.out << result.err;
    // Dropping the three characters "ok " leaves a JSON string to parse. No clock is set here, so
    // the folder is compared and not the file name.
    std::string path = Json::parse(result.out.substr(3)).get<std::string>();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), root / "home/.velmarin/logs");
    EXPECT_EQ(read_file(path), "one\ntwo");
}

}  // namespace
}  // namespace velmarinx
