#include "commands/gateway/launch_report.hpp"

#include "support/text.hpp"

namespace velmarinx {

std::string error_log_text(const std::optional<std::string>& bytes) {
    if (!bytes || !is_valid_utf8(*bytes)) return {};
    return *bytes;
}

std::string error_log_tail(const std::string& text) {
    if (text.size() <= kErrorLogTailBytes) return text;
    std::size_t start = text.size() - kErrorLogTailBytes;
    // Forward past continuation bytes to the next character's first byte.
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        ++start;
    return text.substr(start);
}

std::string exited_immediately_text(const ExitStatus& status, const std::string& log) {
    return "velmarin gateway exited immediately (" + status.text() + ").\n" + trim_unicode(log);
}

std::string diagnostics_text(const std::string& out, const std::string& err) {
    return err.empty() ? out : out + "\n" + err;
}

std::string no_response_text(const std::string& diagnostics, const std::string& log_tail) {
    return "Gateway did not respond within 30s.\n\n--- Doctor ---\n" + trim_unicode(diagnostics) +
           "\n--- Error Log ---\n" + trim_unicode(log_tail);
}

}  // namespace velmarinx
