/*
 * Turns chunks cut at arbitrary points into lines: feed passes each piece to take, which buffers
 * it, and deliver sends the buffer on at a line feed or on overflow. finish must follow the last
 * chunk, or an unterminated line is lost.
 */
#include "platform/output_lines.hpp"

#include <algorithm>

#include "support/text.hpp"

namespace velmarinx {

void LineSplitter::feed(std::string_view chunk) {
    while (!chunk.empty()) {
        std::size_t end = chunk.find('\n');
        take(chunk.substr(0, end));
        if (end == std::string_view::npos) return;
        if (!dropping_) {
            if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
            deliver();
        }
        dropping_ = false;
        chunk.remove_prefix(end + 1);
    }
}

void LineSplitter::finish() {
    if (!dropping_ && !pending_.empty()) deliver();
    dropping_ = false;
}

void LineSplitter::take(std::string_view part) {
    if (dropping_) return;
    // Between calls pending_ holds at most the limit plus one byte, so this cannot wrap.
    std::size_t room = kOutputLineLimit + 1 - pending_.size();
    pending_.append(part.substr(0, room));
    if (part.size() <= room) return;
    // Too long even if a carriage return ends it: its first part goes out now.
    dropping_ = true;
    deliver();
}

void LineSplitter::deliver() {
    if (pending_.size() > kOutputLineLimit) pending_.resize(kOutputLineLimit);
    on_line_(stream_, lossy_utf8(pending_));
    pending_.clear();
}

void keep(std::string& kept, std::string_view chunk, const std::optional<std::size_t>& limit) {
    // With a limit of 10 and 8 bytes kept, 2 more fit; at 10 or beyond, none do.
    if (limit) chunk = chunk.substr(0, *limit - std::min(*limit, kept.size()));
    kept.append(chunk);
}

}  // namespace velmarinx
