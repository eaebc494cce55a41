#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/port_holder.hpp"

namespace velmarinx {

// The listening sockets of a /proc/net/tcp (`ipv6` false) or /proc/net/tcp6 text, each marked
// ours when its owner's uid is `our_uid`. Lines that do not parse are skipped.
std::vector<ListeningSocket> listening_sockets_in(std::string_view table, bool ipv6, uid_t our_uid);

// The kernel's socket tables of this network namespace; a socket's owner is the uid the table
// gives it (the user that created it), compared with this process's effective uid. The tables'
// paths and the uid are set only by tests, which stand in another user's listener this way.
class ProcNetPortOwnership final : public PortOwnership {
  public:
    ProcNetPortOwnership();
    ProcNetPortOwnership(std::filesystem::path tcp, std::filesystem::path tcp6, uid_t our_uid);
    PortHolder holder(std::uint16_t port) const override;

  private:
    std::filesystem::path tcp_;
    std::filesystem::path tcp6_;
    uid_t our_uid_;
};

}  // namespace velmarinx
