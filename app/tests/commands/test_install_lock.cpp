#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "commands/install_lock.hpp"

namespace velmarinx {
namespace {

TEST(InstallLock, ASecondOperationWaitsForTheFirst) {
    std::atomic<bool> first_done{false};
    auto first = lock_install_operations();
    auto second = std::async(std::launch::async, [&] {
        auto held = lock_install_operations();
        return first_done.load();
    });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    first_done = true;
    first.unlock();
    EXPECT_TRUE(second.get());
}

}  // namespace
}  // namespace velmarinx
