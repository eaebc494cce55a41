#include <gtest/gtest.h>

#include "platform/system_process_runner.hpp"
#include "platform/windows/child.hpp"
#include "support/json.hpp"
#include "support/utf8_path.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

// velmarinx-invoke.exe hands its arguments on as they were given, characters outside the ANSI
// code page included: the command's name and the JSON of its arguments. Its test profile lies in
// a profile folder whose name the ANSI code page cannot hold either; an address goes to the
// browser escaped where the registered handler's command line would split it.
TEST(InvokeArgumentsWindows, NonAsciiArgumentsArriveUnchanged) {
    testing::TempDir root;
    const std::filesystem::path profile = root.path() / u8"O\u2019Neil \u5f20\u4e09";
    std::filesystem::create_directories(profile);
    const std::filesystem::path opened = profile / "opened-urls.txt";
    testing::write_file(profile / "profile.json", Json{{"openedUrlsFile", utf8_from_path(opened)}}.dump());
    const std::string url = "https://example.test/?user=\xE5\xBC\xA0\xE4\xB8\x89&q=\xE2\x80\x99";
    const std::string quoted = "http://x.example/a b\" --injected-flag \"c";
    const std::string unknown = "\xE5\x91\xBD\xE4\xBB\xA4";

    for (const auto& [name, args] :
         {std::pair<std::string, std::string>{"open_url", Json{{"url", url}}.dump()},
          {"open_url", Json{{"url", quoted}}.dump()},
          {unknown, "{}"}}) {
        ChildCommand invoke;
        invoke.program = utf8_from_path(path_from_utf8(VELMARINX_BIN_DIR) / "velmarinx-invoke.exe");
        invoke.args({name, args});
        invoke.env("VELMARINX_TEST_PROFILE", utf8_from_path(profile / "profile.json"));
        invoke.env("USERPROFILE", utf8_from_path(profile));
        RunResult run = run_and_capture(invoke, SnapshotEnvironment(read_process_environment()));
        ASSERT_TRUE(run.success()) << run.err;
        if (name == unknown) {
            EXPECT_NE(run.out.find(unknown), std::string::npos) << run.out;
        }
    }
    EXPECT_EQ(testing::read_file(opened), url + "\nhttp://x.example/a%20b%22%20--injected-flag%20%22c\n");
}

}  // namespace
}  // namespace velmarinx
