#pragma once

#include <stdexcept>

namespace velmarinx {

// A child could not be started; what() is the cause alone ("program not found", "nul byte found
// in provided data", or the system's error text), for callers to put after their own words.
class ProcessError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace velmarinx
