#include "commands/install/install_events.hpp"

namespace velmarinx {
namespace {

constexpr char kEscape = '\x1b';

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void emit_quietly(EventSink& window, const std::string& event, const Json& payload) {
    // The page may be gone or not listening; an install goes on without its events.
    try {
        window.emit(event, payload);
    } catch (...) {
    }
}

}  // namespace

std::string strip_terminal_sequences(std::string_view line) {
    // ESC, "[" and ASCII letters are single bytes that never occur inside a multi-byte UTF-8
    // character, so a byte walk removes the same text as a walk over characters.
    std::string cleaned;
    cleaned.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] != kEscape) {
            cleaned.push_back(line[i++]);
            continue;
        }
        ++i;
        if (i < line.size() && line[i] == '[') {
            ++i;
            while (i < line.size() && !is_ascii_letter(line[i]))
                ++i;
            if (i < line.size()) ++i;
        }
    }
    return cleaned;
}

void emit_progress(EventSink& window, std::string_view stage, std::uint32_t percent,
                   std::string_view message) {
    // Keys in sorted order, as the page has always received them.
    Json payload = Json::object();
    payload["message"] = std::string(message);
    payload["percent"] = percent;
    emit_quietly(window, std::string(stage) + "-progress", payload);
}

void emit_log(EventSink& window, std::string_view stage, std::string_view line) {
    emit_quietly(window, std::string(stage) + "-log", Json(strip_terminal_sequences(line)));
}

}  // namespace velmarinx
