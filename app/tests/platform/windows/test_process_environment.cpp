#include <gtest/gtest.h>
#include <windows.h>

#include "commands/toolkit/stored_paths.hpp"
#include "platform/os_layer.hpp"
#include "platform/windows/wide_text.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"
#include "testing/memory_path_store.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

std::string system_variable(const wchar_t* name) {
    wchar_t buffer[32768];
    DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
    return windows::utf8_from_wide(std::wstring_view(buffer, length));
}

// Windows spells its variables as it likes ("SystemRoot", "Path", "USERPROFILE"); a stored Path
// and the program may spell them otherwise, and still mean them.
TEST(WindowsProcessEnvironment, NamesAreFoundInAnyCase) {
    SnapshotEnvironment environment(read_process_environment());
    const std::string system_root = system_variable(L"SystemRoot");
    ASSERT_FALSE(system_root.empty());
    for (const char* name : {"SystemRoot", "SYSTEMROOT", "systemroot"})
        EXPECT_EQ(environment.get(name), system_root) << name;
    EXPECT_EQ(environment.path(), system_variable(L"Path"));
}

// The refresh over the program's own environment, with a profile folder of Chinese characters:
// %NAME% references expand however they are written, so the machine Path's System32 entries
// meet their expanded copies in PATH and are kept once.
TEST(WindowsProcessEnvironment, RefreshExpandsReferencesInAnyCase) {
    testing::TempDir root;
    const std::filesystem::path profile = root.path() / u8"\u5f20\u4e09";
    auto variables = read_process_environment();
    std::erase_if(variables, [](const auto& variable) {
        const std::string name = lower_ascii(variable.first);
        return name == "userprofile" || name == "localappdata" || name == "temp" || name == "tmp" ||
               name == "path";
    });
    variables["UserProfile"] = utf8_from_path(profile);
    variables["LocalAppData"] = utf8_from_path(profile / "AppData" / "Local");
    variables["TEMP"] = utf8_from_path(root.path());
    const std::string system_root = system_variable(L"SystemRoot");
    variables["Path"] = system_root + "\\SYSTEM32;C:\\Tools";
    auto environment = std::make_shared<SnapshotEnvironment>(variables);

    CommandContext context;
    context.os = make_os_layer(environment);
    auto store = std::make_shared<testing::MemoryPathStore>();
    store->machine = {StoredPath::State::Present,
                      "%SystemRoot%\\system32;%systemroot%;%SYSTEMROOT%\\System32"};
    store->user = {StoredPath::State::Present,
                   "%UserProfile%\\bin;%LocalAppData%\\Programs\\nodejs;%NoSuchName%\\x"};
    context.os.path_store = store;

    refresh_path_from_stored_paths(context);
    const std::string local = utf8_from_path(profile / "AppData" / "Local");
    EXPECT_EQ(environment->path(), system_root + "\\system32;" + system_root + ";" + utf8_from_path(profile) +
                                       "\\bin;" + local + "\\Programs\\nodejs;%NoSuchName%\\x;C:\\Tools");
}

}  // namespace
}  // namespace velmarinx
