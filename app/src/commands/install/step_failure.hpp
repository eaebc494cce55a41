#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmarinx {

// How the long install steps (extraction, npm install) report a child that failed: from the
// first part of its error output, quoted by its end.
inline constexpr std::size_t kKeptErrorLimit = 8192;
inline constexpr std::size_t kQuotedTailBytes = 2000;
inline constexpr std::string_view kStepTimedOutError = "Process timed out after 10 minutes";

// The first part of a child's error output: lines are added while the kept text is shorter
// than the limit (tested before a line is added, so it can pass the limit by one line).
class KeptErrorOutput {
  public:
    void add_line(std::string_view line);
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// The last `kQuotedTailBytes` of the kept text, starting at a whole UTF-8 character, with
// Unicode white space removed at both ends.
std::string quoted_tail(std::string_view kept);

// "Process exited with status: {}. Output: {}", or without the output part when the tail is
// blank. `status` is the exit-status text ("exit code: 1").
std::string step_exit_error(std::string_view status, std::string_view kept);

}  // namespace velmarinx
