#pragma once

#include <string_view>

namespace velmarinx::windows {

// Whether Windows takes a file name (one part of a path, UTF-8) for one of its devices rather
// than a file: CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 (and COM and LPT with a superscript
// 1, 2 or 3, CONIN$, CONOUT$) in any case, also with an extension ("nul.txt", "Aux.tar.gz") or
// with spaces before it ("COM1 .log"): Windows reads only what comes before the first dot, its
// final spaces dropped. Writing to such a name opens the device, wherever the folder is.
bool is_device_name(std::string_view part);

}  // namespace velmarinx::windows
