#pragma once

#include <string_view>

namespace velmarinx {

// The text without Unicode White_Space characters at either end. The text is UTF-8; bytes that
// are not a valid character are never trimmed.
std::string_view trim_unicode(std::string_view text);

}  // namespace velmarinx
