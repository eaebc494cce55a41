#pragma once

#include <string>

#include "platform/path_store.hpp"

namespace velmarinx::testing {

// Stored Paths held in memory, for suites that look at what is done with them rather than where
// the system keeps them.
class MemoryPathStore final : public PathStore {
  public:
    StoredPath machine;
    StoredPath user;

    StoredPath read_user_path() const override { return user; }
    Result<void> write_user_path(const std::string& entries) override {
        user = StoredPath{StoredPath::State::Present, entries};
        return {};
    }
    StoredPath read_machine_path() const override { return machine; }
};

}  // namespace velmarinx::testing
