/*
 * Builds the texts a failed gateway launch answers with. error_log_end turns the raw end of the
 * log into valid UTF-8 with a long enough token masked, and the other functions shorten that,
 * label it or set it beside the exit status or the doctor's output.
 */
#include "commands/gateway/launch_report.hpp"

#include "support/text.hpp"

namespace velmarinx {

std::string error_log_text(const std::optional<std::string>& bytes) {
    if (!bytes || !is_valid_utf8(*bytes)) return {};
    return *bytes;
}

std::string error_log_tail(const std::string& text) {
    return std::string(utf8_tail(text, kErrorLogTailBytes));
}

ErrorLogEnd error_log_end(const std::string& window, bool cut, const std::optional<std::string>& token) {
    std::size_t start = window.size() > kErrorLogReadBytes ? window.size() - kErrorLogReadBytes : 0;
    std::string text;
    if (token && token->size() >= kShortestMaskedSecret) {
        // A token that begins before the kept bytes and reaches into them is masked whole.
        const std::size_t from = start >= token->size() ? start - token->size() + 1 : 0;
        // With the last 100 of 110 bytes kept and a 10-byte token, start is 10 and from is 1: a
        // token found at 5 becomes the mask, and copying resumes at 15.
        if (auto at = window.find(*token, from); at != std::string::npos && at < start) {
            text = std::string(kTokenMask);
            start = at + token->size();
        }
        text += without_token(window.substr(start), token);
    } else {
        text = window.substr(start);
    }
    cut = cut || start > 0;
    // A cut inside a character would leave invalid UTF-8, for which error_log_text gives up the
    // whole text.
    if (cut) {
        // Forward past continuation bytes to the next character's first byte.
        std::size_t first = 0;
        while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80)
            ++first;
        text.erase(0, first);
    }
    return {error_log_text(std::move(text)), cut};
}

std::string error_log_report_text(const ErrorLogEnd& end) {
    if (!end.cut) return end.text;
    return "(the last " + std::to_string(kErrorLogReadBytes / 1024) + " KiB of the error log)\n" + end.text;
}

std::string exited_immediately_text(const ExitStatus& status, const std::string& log) {
    return "velmarin gateway exited immediately (" + status.text() + ").\n" + trim_unicode(log);
}

std::string diagnostics_text(const std::string& out, const std::string& err) {
    return err.empty() ? out : out + "\n" + err;
}

// The 30s is fixed text matching the thirty one-second pauses in launch_velmarin, so the two must
// change together.
std::string no_response_text(const std::string& diagnostics, const std::string& log_tail) {
    return "Gateway did not respond within 30s.\n\n--- Doctor ---\n" + trim_unicode(diagnostics) +
           "\n--- Error Log ---\n" + trim_unicode(log_tail);
}

}  // namespace velmarinx
