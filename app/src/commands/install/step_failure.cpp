#include "commands/install/step_failure.hpp"

#include "support/text.hpp"

namespace velmarinx {

void KeptErrorOutput::add_line(std::string_view line) {
    if (text_.size() >= kKeptErrorLimit) return;
    text_.append(line);
    text_.push_back('\n');
}

std::string quoted_tail(std::string_view kept) {
    return trim_unicode(utf8_tail(kept, kQuotedTailBytes));
}

std::string step_exit_error(std::string_view status, std::string_view kept) {
    std::string tail = quoted_tail(kept);
    std::string error = "Process exited with status: " + std::string(status);
    if (!tail.empty()) error += ". Output: " + tail;
    return error;
}

}  // namespace velmarinx
