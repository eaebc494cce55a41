#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "commands/toolkit/stored_paths.hpp"
#include "support/text.hpp"
#include "testing/linux/run_program.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// The test hands its sandbox and each copy's name to the copies it starts of this binary.
constexpr const char* kSandboxVariable = "VELMARINX_TEST_COPIES_SANDBOX";
constexpr const char* kCopyVariable = "VELMARINX_TEST_COPY_NAME";
constexpr int kAdditionsPerCopy = 12;
const std::vector<std::string> kCopies{"a", "b"};

std::string folder_of(const std::string& copy, int addition) {
    return "/" + copy + "/" + std::to_string(addition);
}

// One copy's work: wait until every copy has started (so their additions overlap rather than
// run one after the other), then add its folders one at a time, as separate installs would.
void add_folders_as_copy(const fs::path& sandbox, const std::string& copy) {
    CommandContext context = testing::sandbox_context(sandbox);
    testing::write_file(sandbox / ("started-" + copy), "");
    for (const auto& other : kCopies) {
        while (!fs::exists(sandbox / ("started-" + other)))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < kAdditionsPerCopy; ++i)
        ASSERT_TRUE(add_to_user_path(context, {folder_of(copy, i)}));
}

// Two running copies of the program (the same user, HOME, XDG folders and TMPDIR) adding to the
// user's stored Path at once: each waits for the other's edit, so no addition is lost.
TEST(StoredPathsAcrossCopies, ConcurrentAdditionsLoseNone) {
    const char* sandbox = std::getenv(kSandboxVariable);
    if (sandbox != nullptr) {
        add_folders_as_copy(sandbox, std::getenv(kCopyVariable));
        return;
    }

    testing::TempDir root;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::future<testing::ProgramRun>> copies;
    for (const auto& copy : kCopies) {
        copies.push_back(std::async(std::launch::async, [&, copy] {
            return testing::run_program("/proc/self/exe", {filter},
                                        {{kSandboxVariable, root.path().string()}, {kCopyVariable, copy}});
        }));
    }
    for (auto& copy : copies) {
        auto run = copy.get();
        ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    }

    auto stored = split(testing::sandbox_context(root.path()).os.path_store->read_user_path().value, ':');
    int lost = 0;
    for (const auto& copy : kCopies) {
        for (int i = 0; i < kAdditionsPerCopy; ++i)
            lost += std::find(stored.begin(), stored.end(), folder_of(copy, i)) == stored.end() ? 1 : 0;
    }
    EXPECT_EQ(lost, 0) << "of " << kCopies.size() * kAdditionsPerCopy;
}

}  // namespace
}  // namespace velmarinx
