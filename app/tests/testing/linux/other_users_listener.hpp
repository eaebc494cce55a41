#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/port_holder.hpp"

namespace velmarinx::testing {

// The user id another local user's program runs as in these tests ("nobody").
inline constexpr uid_t kOtherUid = 65534;

// An HTTP server on 127.0.0.1:`port` that answers every request with 200 and a small page, as a
// program of another local user would after taking the gateway's port. Run as root (as the
// tests may be), it is a real process of uid nobody and the system's table shows it as such; run
// as anyone else, it runs as this user and ports() reads a socket table of `folder` that names
// nobody as its owner. Ended when dropped.
class OtherUsersListener {
  public:
    OtherUsersListener(std::uint16_t port, const std::filesystem::path& folder);
    ~OtherUsersListener();
    OtherUsersListener(const OtherUsersListener&) = delete;
    OtherUsersListener& operator=(const OtherUsersListener&) = delete;

    // The socket table the program under test is to ask.
    std::shared_ptr<const PortOwnership> ports() const { return ports_; }
    // Whether the listener is really another user's (this test runs as root).
    bool real() const { return real_; }

  private:
    pid_t pid_ = -1;
    bool real_ = false;
    std::shared_ptr<const PortOwnership> ports_;
};

}  // namespace velmarinx::testing
