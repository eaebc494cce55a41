#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmarinx::windows {

// npm and the commands of packages npm installs (velmarin) are batch files on Windows, and
// cmd.exe would read any argument handed to one by rules no quoting gets around. They are run
// as node with the script the batch file would hand to node, each argument unchanged.
//
// The script a batch shim runs, relative to the shim's folder: for npm.cmd and npx.cmd (names
// compared without regard to case), npm's own node_modules\npm\bin\npm-cli.js or npx-cli.js;
// for any other shim, the last "%dp0%\..." or "%~dp0\..." path in its text (npm writes one per
// package command, "%dp0%\node_modules\velmarin\bin\cli.mjs"). None when the text names no
// script, or one that would leave the shim's folder ("..", a drive, a variable).
std::optional<std::string> shim_script(std::string_view shim_file_name, std::string_view shim_text);

}  // namespace velmarinx::windows
