#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmarinx::windows {

// The programs a name may stand for where the environment names no extension list of its own:
// PATHEXT unset, empty, or holding no extension.
inline constexpr std::string_view kDefaultPathext = ".COM;.EXE;.BAT;.CMD";

// Tells whether a path names an existing file (Windows compares names without regard to case).
using FileTest = std::function<bool(const std::string& path)>;

// Finds `name` over a ";"-separated PATH text as Windows tools do. A name with a "\" or "/" is
// joined to "." and tried as it is, then with each extension. Otherwise each non-empty folder is
// tried in order: the name alone when it already has an extension (a "."), then the name with
// each PATHEXT extension (its ";"-separated entries that begin with "."), in PATHEXT's order and
// spelling, so a result may end in ".CMD". A PATHEXT with no such entry ("" for one that is not
// set) stands for kDefaultPathext: the program search and the child runner both look programs up
// here, so what one finds the other starts. The first existing file wins.
std::optional<std::string> find_executable(std::string_view name, std::string_view path_text,
                                           std::string_view pathext, const FileTest& is_file);

}  // namespace velmarinx::windows
