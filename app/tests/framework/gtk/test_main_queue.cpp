#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/gtk/main_queue.hpp"

namespace velmarinx {
namespace {

// Replies and events of many workers cross on one queue: each worker's posts run on the main
// thread in the order that worker made them, and none is lost.
TEST(MainQueue, KeepsEachThreadsOrderAndLosesNothing) {
    MainQueue queue;
    constexpr int kThreads = 4;
    constexpr int kPosts = 500;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> ran{0};
    const std::thread::id main_thread = std::this_thread::get_id();
    std::atomic<bool> off_main{false};

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i)
                queue.post([&, t, i] {
                    if (std::this_thread::get_id() != main_thread) off_main = true;
                    seen[static_cast<std::size_t>(t)].push_back(i);
                    ++ran;
                });
        });

    const gint64 deadline = g_get_monotonic_time() + 20 * G_TIME_SPAN_SECOND;
    while (ran < kThreads * kPosts && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    for (auto& w : workers)
        w.join();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }

    EXPECT_FALSE(off_main);
    ASSERT_EQ(ran, kThreads * kPosts);
    for (const auto& order : seen) {
        ASSERT_EQ(order.size(), static_cast<std::size_t>(kPosts));
        for (int i = 0; i < kPosts; ++i)
            EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
}

}  // namespace
}  // namespace velmarinx
