#pragma once

#include "platform/port_holder.hpp"

namespace velmarinx {

// The system's TCP listener table (GetExtendedTcpTable, both families) with each listener's
// owning process: a listener is ours when that process runs as this process's user (the same
// user SID in its token). A process that cannot be opened or asked (another user's, a system
// process, one that has ended) is not ours.
class TcpTablePortOwnership final : public PortOwnership {
  public:
    PortHolder holder(std::uint16_t port) const override;
};

}  // namespace velmarinx
