#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.hpp"

namespace velmarinx {

// Cuts a byte stream into lines and hands each on, decoded, as LineHandler describes. Only the
// new bytes are searched for a line feed, and a line is held to kOutputLineLimit bytes (plus room
// for a carriage return that a line feed may follow): past that its first part goes out and the
// rest is dropped, so a child writing without line feeds costs neither time nor memory.
class LineSplitter {
  public:
    LineSplitter(OutputStream stream, const LineHandler& on_line) : stream_(stream), on_line_(on_line) {}

    void feed(std::string_view chunk);
    // A last line without a line feed keeps a carriage return at its end: no line feed ends it.
    void finish();

  private:
    void take(std::string_view part);
    void deliver();

    OutputStream stream_;
    const LineHandler& on_line_;
    std::string pending_;    // the line so far, at most kOutputLineLimit + 1 bytes
    bool dropping_ = false;  // the rest of an overlong line, up to its line feed
};

// Keeps the first `limit` bytes of a stream, if there is a limit.
void keep(std::string& kept, std::string_view chunk, const std::optional<std::size_t>& limit);

}  // namespace velmarinx
