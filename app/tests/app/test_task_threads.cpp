#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "app/task_threads.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

// Holds every task that enters until `count` are inside at once (or the limit passes).
class Meeting {
  public:
    explicit Meeting(int count) : count_(count) {}
    bool attend(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        ++inside_;
        changed_.notify_all();
        return changed_.wait_for(lock, limit, [&] { return inside_ >= count_; });
    }

  private:
    const int count_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int inside_ = 0;
};

// A task's answer: the task holds the promise too, so it may still be inside set_value when the
// test has its answer and ends.
template <typename T>
std::shared_ptr<std::promise<T>> answer_slot() {
    return std::make_shared<std::promise<T>>();
}

bool holds_within_limit(const std::function<bool()>& holds, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(TaskThreads, ManyBlockedTasksAllRunAtOnce) {
    // Every task waits until all the others are inside too: one that queued behind another
    // would keep them all from meeting. Some of them go to threads left waiting by earlier tasks.
    TaskThreads threads;
    for (int i = 0; i < 3; ++i) {
        auto ended = answer_slot<void>();
        threads.run([ended] { ended->set_value(); });
        ended->get_future().wait();
    }
    ASSERT_TRUE(holds_within_limit([&] { return threads.waiting() >= 1; }));

    constexpr int kTasks = 12;
    auto meeting = std::make_shared<Meeting>(kTasks);
    std::vector<std::future<bool>> met;
    for (int i = 0; i < kTasks; ++i) {
        auto answer = answer_slot<bool>();
        met.push_back(answer->get_future());
        threads.run([answer, meeting] { answer->set_value(meeting->attend(20s)); });
    }
    for (auto& answer : met)
        EXPECT_TRUE(answer.get());
}

TEST(TaskThreads, ANewTaskGoesToAThreadLeftWaiting) {
    TaskThreads threads;
    auto first = answer_slot<std::thread::id>();
    threads.run([first] { first->set_value(std::this_thread::get_id()); });
    const std::thread::id first_thread = first->get_future().get();
    ASSERT_TRUE(holds_within_limit([&] { return threads.waiting() == 1; }));

    auto second = answer_slot<std::thread::id>();
    threads.run([second] { second->set_value(std::this_thread::get_id()); });
    EXPECT_EQ(second->get_future().get(), first_thread);
}

TEST(TaskThreads, WhatATaskHoldsIsReleasedWhenItEnds) {
    // A command's reply answers "ended without an answer" only once the last holder lets go:
    // a thread that waits for its next task must not keep the last one's captures.
    TaskThreads threads;
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    threads.run([held = std::move(held)] {});
    EXPECT_TRUE(holds_within_limit([&] { return watch.expired(); }));
}

TEST(TaskThreads, AWaitingThreadEndsAfterTheIdleLimit) {
    TaskThreads threads(200ms);
    auto ended = answer_slot<void>();
    threads.run([ended] { ended->set_value(); });
    ended->get_future().wait();
    ASSERT_TRUE(holds_within_limit([&] { return threads.waiting() == 1; }));
    EXPECT_TRUE(holds_within_limit([&] { return threads.waiting() == 0; }));
}

TEST(TaskThreads, ATaskOutlivesThePool) {
    // The pool goes with its owner (the invoke harness's dispatcher, a test's) while a command
    // still runs: the task ends normally and its thread then finds nothing to wait on.
    std::promise<void> go;
    auto result = answer_slot<int>();
    {
        TaskThreads threads;
        threads.run([gate = go.get_future().share(), result] {
            gate.wait();
            result->set_value(7);
        });
    }
    go.set_value();
    EXPECT_EQ(result->get_future().get(), 7);
}

}  // namespace
}  // namespace velmarinx
