#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/process.hpp"

namespace velmarinx {

// The texts the gateway launch fails with when its foreground gateway did not come up.

// How much of the gateway's error log the failure report carries, in bytes.
inline constexpr std::size_t kErrorLogTailBytes = 500;

// The log as text: its bytes when they are valid UTF-8, else (and when it could not be read)
// the empty text.
std::string error_log_text(const std::optional<std::string>& bytes);

// The last kErrorLogTailBytes bytes of `text` (valid UTF-8), starting at a character boundary:
// at most that many bytes, always whole characters.
std::string error_log_tail(const std::string& text);

// "velmarin gateway exited immediately (STATUS).\nLOG", the log trimmed.
std::string exited_immediately_text(const ExitStatus& status, const std::string& log);

// The doctor's part of the report: the output alone, or output, line feed, error output.
std::string diagnostics_text(const std::string& out, const std::string& err);

// "Gateway did not respond within 30s.\n\n--- Doctor ---\nDOCTOR\n--- Error Log ---\nTAIL", each
// part trimmed.
std::string no_response_text(const std::string& diagnostics, const std::string& log_tail);

}  // namespace velmarinx
