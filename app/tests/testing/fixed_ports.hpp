#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/port_holder.hpp"

namespace velmarinx::testing {

// A socket table that gives every port one holder, and records the ports it was asked about.
class FixedPorts final : public PortOwnership {
  public:
    explicit FixedPorts(PortHolder holder) : holder_(holder) {}
    PortHolder holder(std::uint16_t port) const override {
        std::lock_guard lock(mutex_);
        asked_.push_back(port);
        return holder_;
    }
    std::vector<std::uint16_t> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

  private:
    PortHolder holder_;
    mutable std::mutex mutex_;
    mutable std::vector<std::uint16_t> asked_;
};

}  // namespace velmarinx::testing
