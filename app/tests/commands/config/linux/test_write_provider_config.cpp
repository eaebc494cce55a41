/*
 * Drives write_provider_config against a velmarin.json inside a temporary home folder. The
 * table-driven suite lays down a before file, writes one provider's settings and compares the
 * result byte by byte with an after file, or checks that a refused file is unchanged. The other
 * tests cover what a table of texts cannot: permissions, pipes and links, size and depth limits,
 * folders that cannot be used, and several threads saving at once. They share one fixture, whose
 * sandbox is built anew for each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "commands/config/velmarin_config.hpp"
#include "testing/linux/gateway_fixture.hpp"
#include "testing/linux/named_pipe.hpp"
#include "testing/param_label.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// The fixtures are read from the source tree when the tests run, so the test program needs that
// tree in place and not just its own binary.
const fs::path kCases = fs::path(VELMARINX_SOURCE_DIR) / "tests/fixtures/velmarin_config";

struct ConfigFileCase {
    // It also serves as the test's name, so it has to be valid both as part of a file name and as
    // a GoogleTest name.
    std::string label;  // NAME of NAME.before.json and NAME.after.json
    ProviderSettings settings;
    std::string error;  // empty: the write succeeds
};

// The key starts with "sk-" because the table test searches error messages for that prefix. The
// default base ends in a slash, so the after files also fix what becomes of it.
ProviderSettings bailian(std::string model = "qwen-max",
                         std::string base = "https://dashscope.example/compatible-mode/v1/") {
    return {"bailian", "sk-bailian-0123456789", std::move(base), std::move(model)};
}

// An absent file gives nullopt instead of a failure, which is how a case without a before file
// starts from no configuration at all. Where a file is required, the caller's value() throws and
// so fails the test.
std::optional<std::string> case_file(const std::string& name) {
    if (!fs::exists(kCases / name)) return std::nullopt;
    return testing::read_file(kCases / name);
}

class ProviderFile : public ::testing::TestWithParam<ConfigFileCase> {
  protected:
    // The members are initialized in this order and each builds on an earlier one, so root has to
    // stay first and folder has to stay ahead of file.
    testing::TempDir root;
    CommandContext context = testing::sandbox_context(root.path());
    fs::path folder = root / "home/.velmarin";
    fs::path file = folder / "velmarin.json";

    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no specified order, so the names are sorted to make the
        // comparison repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_P(ProviderFile, WritesTheExpectedBytesOrLeavesTheFileAsItWas) {
    const auto& param = GetParam();
    auto before = case_file(param.label + ".before.json");
    // Without a before file the folder is not made either, and the write has to create both.
    if (before) testing::write_file(file, *before);

    auto written = write_provider_config(context, param.settings);

    if (param.error.empty()) {
        ASSERT_TRUE(written.ok()) << written.error();
        EXPECT_EQ(testing::read_file(file), case_file(param.label + ".after.json").value());
    } else {
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error(), param.error);
        // A case that expects an error must come with a before file, since value() throws on an
        // empty optional.
        EXPECT_EQ(testing::read_file(file), before.value());
        EXPECT_EQ(written.error().find("sk-"), std::string::npos) << "the error shows the file's text";
    }
    // No temporary file is left behind either way.
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"velmarin.json"});
}

// Errors in the text are reported by line and column, and errors in the structure by the name of
// the first member that is not an object. A member that is absent is created, whereas one that is
// present with the wrong kind, null included, stops the write.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProviderFile,
    ::testing::Values(
        ConfigFileCase{"missing", bailian(), ""}, ConfigFileCase{"empty_object", bailian(), ""},
        ConfigFileCase{"existing_providers", bailian("org/name", ""), ""},
        ConfigFileCase{
            "velmarin_members", {"deepseek", "sk-deep", "https://api.deepseek.example/v1", ""}, ""},
        ConfigFileCase{"array", bailian(), "Config is not an object"},
        ConfigFileCase{"syntax_error", bailian(), "Invalid velmarin.json: syntax error at line 3, column 57"},
        ConfigFileCase{"comment", bailian(), "Invalid velmarin.json: syntax error at line 2, column 3"},
        ConfigFileCase{"byte_order_mark", bailian(),
                       "Invalid velmarin.json: unexpected byte-order mark at line 1, column 1"},
        ConfigFileCase{"trailing_text", bailian(),
                       "Invalid velmarin.json: syntax error at line 1, column 17"},
        ConfigFileCase{"models_array", bailian(), "models is not an object"},
        ConfigFileCase{"providers_null", bailian(), "providers is not an object"},
        ConfigFileCase{"agents_text", bailian(), "agents is not an object"},
        ConfigFileCase{"defaults_array", bailian(), "defaults is not an object"},
        ConfigFileCase{"model_number", bailian(), "model is not an object"}),
    testing::ParamLabel());

// Gives the plain TEST_F tests the same sandbox under a suite name of their own. They run without
// a parameter, so they must not call GetParam.
class ProviderFileWrites : public ProviderFile {};

TEST_F(ProviderFileWrites, TheNewFileIsReadableByTheUserAloneAndItsFolderIsMade) {
    ASSERT_FALSE(fs::exists(folder));
    ASSERT_TRUE(write_provider_config(context, bailian()).ok());
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask drops the file type bits that stat reports in the same field, leaving only the
    // permissions.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A file that was open to others before is no longer once it holds a key.
    fs::permissions(file, fs::perms(0644));
    ASSERT_TRUE(write_provider_config(context, bailian("other")).ok());
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(ProviderFileWrites, AFileThatIsNotUtf8IsNotOverwritten) {
    // The byte FF cannot occur in UTF-8, so the file is refused while it is read, before its
    // otherwise valid JSON counts for anything.
    testing::write_file(file, "{\"name\": \"\xFF\"}");
    auto written = write_provider_config(context, bailian());
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "Failed to read velmarin.json: the file is not UTF-8 text");
    EXPECT_EQ(testing::read_file(file), "{\"name\": \"\xFF\"}");
}

struct HostileFile {
    std::string label;
    std::string content;  // written as the file, unless it is a named pipe or a link
    std::string error;    // empty: the write succeeds
};

class ProviderFileKinds : public ProviderFile {};

// The outer object is one level and the arrays are the rest: nested(3) gives {"x":[[]]}. The
// argument must be at least 2, because 1 leaves x without a value and 0 wraps around in the
// subtraction.
std::string nested(std::size_t levels) {
    return "{\"x\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

// A configuration is a regular file of a few KiB, a few levels deep. Anything else is refused at
// once, before the lock's holder could be kept waiting, the memory filled or the stack overrun,
// and stays as it was.
TEST_F(ProviderFileKinds, AnythingButARegularFileOfAConfigurationsSizeAndDepthIsRefused) {
    fs::create_directories(folder);
    {
        testing::NamedPipe pipe(file);
        auto written = write_provider_config(context, bailian());
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error(), "Failed to read velmarin.json: not a regular file");
        // Opening a pipe for reading normally blocks until a writer appears. False here means that
        // the write did not get stuck that way and need the helper to free it.
        EXPECT_FALSE(pipe.had_to_release_a_reader());
        EXPECT_TRUE(fs::is_fifo(file));
    }
    fs::remove(file);
    // The link is followed to a device that supplies zero bytes without end, so reading until the
    // end of the file would never finish.
    fs::create_symlink("/dev/zero", file);
    auto written = write_provider_config(context, bailian());
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "Failed to read velmarin.json: not a regular file");
    EXPECT_EQ(fs::read_symlink(file), "/dev/zero");
    // The link has to go before the loop, or the contents below would be written through it to the
    // device.
    fs::remove(file);

    // The text around the padding takes 10 bytes, 8 before and 2 after. Padding of 1 MiB less 10
    // therefore makes a file of exactly 1 MiB, which is accepted, and padding of a full 1 MiB
    // exceeds the limit by 10 bytes. The depth limit is met the same way: 64 levels pass and 65 do
    // not.
    for (const HostileFile& c :
         {HostileFile{"too_large", "{\"pad\":\"" + std::string(1024 * 1024, 'x') + "\"}",
                      "Failed to read velmarin.json: it is larger than 1 MiB"},
          HostileFile{"largest_taken", "{\"pad\":\"" + std::string(1024 * 1024 - 10, 'x') + "\"}", ""},
          HostileFile{"nested_20000_deep", nested(20000),
                      "Invalid velmarin.json: nested deeper than 64 levels"},
          HostileFile{"nested_65_deep", nested(65), "Invalid velmarin.json: nested deeper than 64 levels"},
          HostileFile{"nested_64_deep", nested(64), ""}}) {
        testing::write_file(file, c.content);
        auto result = write_provider_config(context, bailian());
        EXPECT_EQ(result.ok() ? "" : result.error(), c.error) << c.label;
        // An accepted file is rewritten with the provider merged in, so only refused ones can be
        // compared with their old content.
        if (!c.error.empty()) {
            EXPECT_EQ(testing::read_file(file), c.content) << c.label;
        }
    }
}

TEST_F(ProviderFileWrites, NoHomeFolderNoDataFolder) {
    context.os.folders = std::make_shared<testing::NoHomeFolders>();
    auto written = write_provider_config(context, bailian());
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "Cannot determine home directory");
}

TEST_F(ProviderFileWrites, AFolderThatCannotBeMadeIsNamed) {
    testing::write_file(root / "home/.velmarin", "a file where the folder belongs");
    auto written = write_provider_config(context, bailian());
    ASSERT_FALSE(written.ok());
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    // The system's own reason follows it and is left open.
    EXPECT_EQ(written.error().rfind("Failed to create config directory " + folder.string() + ": ", 0), 0u)
        << written.error();
}

TEST_F(ProviderFileWrites, AFailedReplacementNamesTheTemporaryFileAndKeepsTheOldOne) {
    if (::geteuid() == 0) GTEST_SKIP() << "a folder without write permission stops no one running as root";
    testing::write_file(file, "{}");
    // Mode 0500 still lets the old file be read but allows no new entry in the folder, so the
    // write gets as far as creating its temporary file and fails there.
    fs::permissions(folder, fs::perms(0500));
    auto written = write_provider_config(context, bailian());
    // Write permission returns before the assertions, since a failed ASSERT would leave the test
    // at once and the folder's content could then not be deleted.
    fs::permissions(folder, fs::perms(0700));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "Failed to write velmarin.json.tmp: Permission denied");
    EXPECT_EQ(testing::read_file(file), "{}");
}

TEST_F(ProviderFileWrites, SavesAtTheSameTimeEachLandWhole) {
    // Each save reads, merges and replaces under the lock: none starts from a file another one is
    // about to replace, so every provider ends up in the one valid file.
    constexpr int kSaves = 8;
    std::vector<std::thread> savers;
    // Sized before the threads start, and each thread changes only the element at its own index,
    // so the counters need no lock.
    std::vector<int> failures(kSaves, 0);
    for (int i = 0; i < kSaves; ++i) {
        // The index is captured by value because the loop goes on changing i while the threads
        // run.
        savers.emplace_back([&, i] {
            ProviderSettings settings{"p" + std::to_string(i), "key-" + std::to_string(i), "", "m"};
            for (int round = 0; round < 5; ++round)
                if (!write_provider_config(context, settings)) ++failures[i];
        });
    }
    for (auto& saver : savers)
        saver.join();
    EXPECT_EQ(failures, std::vector<int>(kSaves, 0));
    auto config = parse_config_text(testing::read_file(file));
    ASSERT_TRUE(config.ok()) << config.error();
    // The savers use eight distinct names, p0 to p7, and their later rounds replace their own
    // entry. A save that started from an outdated file would drop another's entry and leave fewer
    // than eight.
    EXPECT_EQ(config.value()["models"]["providers"].size(), static_cast<std::size_t>(kSaves));
    const std::string primary = config.value()["agents"]["defaults"]["model"]["primary"];
    // Whichever save came last decides the primary model, for example p3/m, so only the common
    // first letter can be checked.
    EXPECT_EQ(primary.rfind("p", 0), 0u);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"velmarin.json"});
}

TEST_F(ProviderFileWrites, ALinkAtTheFileNameStaysALink) {
    // A link at the file's name is followed: the file it names gets the new content, the link stays.
    testing::write_file(root / "elsewhere/velmarin.json", "{}");
    fs::create_directories(folder);
    fs::create_symlink(root / "elsewhere/velmarin.json", file);
    ASSERT_TRUE(write_provider_config(context, bailian()).ok());
    EXPECT_TRUE(fs::is_symlink(file));
    // Merging into an empty object gives the same bytes as starting without a file, so the after
    // file of that case serves here too.
    EXPECT_EQ(testing::read_file(root / "elsewhere/velmarin.json"), case_file("missing.after.json").value());
}

}  // namespace
}  // namespace velmarinx
