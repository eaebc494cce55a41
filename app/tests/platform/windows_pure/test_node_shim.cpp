/*
 * Gives the name and text of a Windows command shim to shim_script and compares the script path it
 * finds, relative to the shim's folder, with the expected one. Only strings are involved, so no
 * shim is run or read from disk.
 */
#include <gtest/gtest.h>

#include "platform/windows_pure/node_shim.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

// The last line of the shims npm writes for a package's command, and the start of the file.
const std::string kNpmShimHead =
    "@ECHO off\r\nGOTO start\r\n:find_dp0\r\nSET dp0=%~dp0\r\nEXIT /b\r\n:start\r\nSETLOCAL\r\nCALL "
    ":find_dp0\r\n\r\n"
    "IF EXIST \"%dp0%\\node.exe\" (\r\n  SET \"_prog=%dp0%\\node.exe\"\r\n) ELSE (\r\n  SET "
    "\"_prog=node\"\r\n)\r\n\r\n";

struct ShimCase {
    std::string label;
    std::string name;
    std::string text;
    std::optional<std::string> script;
};

class ShimScript : public ::testing::TestWithParam<ShimCase> {};

TEST_P(ShimScript, IsTheScriptTheShimWouldHandToNode) {
    const auto& c = GetParam();
    EXPECT_EQ(windows::shim_script(c.name, c.text), c.script);
}

// The npm and npx rows are settled by name in either case, since their texts hold no script path.
// Other shims are read from their text: the folder variable is dropped, so the tilde row gives
// lib\tool.js, and node.exe itself does not count as a script. A path that climbs with .., names a
// drive or holds another variable gives no value.
INSTANTIATE_TEST_SUITE_P(
    Shims, ShimScript,
    ::testing::Values(
        ShimCase{"npm", "npm.cmd", "anything", "node_modules\\npm\\bin\\npm-cli.js"},
        ShimCase{"npx_any_case", "NPX.CMD", "", "node_modules\\npm\\bin\\npx-cli.js"},
        ShimCase{"package_command", "velmarin.cmd",
                 kNpmShimHead + "endLocal & goto #_undefined_# 2>NUL || title %COMSPEC% & \"%_prog%\"  "
                                "\"%dp0%\\node_modules\\velmarin\\bin\\cli.mjs\" %*\r\n",
                 "node_modules\\velmarin\\bin\\cli.mjs"},
        ShimCase{"tilde_form", "tool.cmd", "@\"%~dp0\\node.exe\" \"%~dp0\\lib\\tool.js\" %*", "lib\\tool.js"},
        ShimCase{"no_script", "other.cmd", "@echo hello", std::nullopt},
        ShimCase{"only_node", "other.cmd", "\"%dp0%\\node.exe\" %*", std::nullopt},
        ShimCase{"leaves_the_folder", "evil.cmd", "\"%dp0%\\..\\..\\evil.js\" %*", std::nullopt},
        ShimCase{"drive", "evil.cmd", "\"%dp0%\\C:\\evil.js\" %*", std::nullopt},
        ShimCase{"variable", "evil.cmd", "\"%dp0%\\%OTHER%\\evil.js\" %*", std::nullopt}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
