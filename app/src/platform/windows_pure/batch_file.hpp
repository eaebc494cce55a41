#pragma once

#include <string>
#include <string_view>

namespace velmarinx::windows {

// The file Windows opens for `path`: the trailing dots and spaces of its last part are dropped,
// as the system drops them, so "velmarin.cmd. " opens velmarin.cmd.
std::string as_opened(std::string_view path);

// Whether Windows would run `path` through cmd.exe: it names a ".cmd" or ".bat" file, the
// extension in any case ("velmarin.CMD", as PATHEXT spells it) and the path read as it is opened.
bool is_batch_file(std::string_view path);

}  // namespace velmarinx::windows
