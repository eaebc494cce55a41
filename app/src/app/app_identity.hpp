#pragma once

#include <string_view>

namespace velmarinx {

// The application's identifier: it names the per-user folders the program keeps its own state
// in (the web view's storage, the mark of an install that did not finish).
inline constexpr std::string_view kAppIdentifier = "com.dorvel.velmarinx";

}  // namespace velmarinx
