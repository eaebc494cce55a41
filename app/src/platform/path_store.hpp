#pragma once

#include <string>

#include "support/result.hpp"

namespace velmarinx {

// One stored Path value as read.
struct StoredPath {
    enum class State {
        Missing,    // nothing stored (no file, or no PATH line)
        Present,    // `value` holds the entries, with the platform's list separator, exactly as stored
        Unreadable  // something is stored but could not be read without loss: never rewrite it
    };
    State state = State::Missing;
    std::string value;
};

// Where the user's and the machine's Path are kept between sessions.
class PathStore {
  public:
    virtual ~PathStore() = default;

    virtual StoredPath read_user_path() const = 0;
    // Replaces the user's entries (separated by the platform's list separator; "" for none).
    // The reason when they were not written.
    virtual Result<void> write_user_path(const std::string& entries) = 0;
    // The machine's Path, read only.
    virtual StoredPath read_machine_path() const = 0;
};

}  // namespace velmarinx
