#include "commands/gateway/launch_report.hpp"

#include "support/text.hpp"

namespace velmarinx {

std::string without_token(std::string text, const std::optional<std::string>& token) {
    if (!token) return text;
    return mask_secret(std::move(text), *token, kTokenMask);
}

std::string error_log_text(const std::optional<std::string>& bytes) {
    if (!bytes || !is_valid_utf8(*bytes)) return {};
    return *bytes;
}

std::string error_log_tail(const std::string& text) {
    return std::string(utf8_tail(text, kErrorLogTailBytes));
}

std::string exited_immediately_text(const ExitStatus& status, const std::string& log) {
    return "velmarin gateway exited immediately (" + status.text() + ").\n" + trim_unicode(log);
}

std::string exited_text(const ExitStatus& status, const std::string& log_tail) {
    return "velmarin gateway exited (" + status.text() + ").\n" + trim_unicode(log_tail);
}

std::string diagnostics_text(const std::string& out, const std::string& err) {
    return err.empty() ? out : out + "\n" + err;
}

std::string no_response_text(const std::string& diagnostics, const std::string& log_tail) {
    return "Gateway did not respond within 30s.\n\n--- Doctor ---\n" + trim_unicode(diagnostics) +
           "\n--- Error Log ---\n" + trim_unicode(log_tail);
}

}  // namespace velmarinx
