#include "commands/install/step_failure.hpp"

#include "support/text.hpp"

namespace velmarinx {
namespace {

bool is_utf8_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

void KeptErrorOutput::add_line(std::string_view line) {
    if (text_.size() >= kKeptErrorLimit) return;
    text_.append(line);
    text_.push_back('\n');
}

std::string quoted_tail(std::string_view kept) {
    std::size_t start = kept.size() > kQuotedTailBytes ? kept.size() - kQuotedTailBytes : 0;
    while (start < kept.size() && is_utf8_continuation(kept[start]))
        ++start;
    return std::string(trim_unicode(kept.substr(start)));
}

std::string step_exit_error(std::string_view status, std::string_view kept) {
    std::string tail = quoted_tail(kept);
    std::string error = "Process exited with status: " + std::string(status);
    if (!tail.empty()) error += ". Output: " + tail;
    return error;
}

}  // namespace velmarinx
