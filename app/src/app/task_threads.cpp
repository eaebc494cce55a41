#include "app/task_threads.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace velmarinx {

// What the threads share with the pool; they hold it, so it outlives the pool's owner.
struct TaskThreads::Shared {
    explicit Shared(std::chrono::milliseconds limit) : idle_limit(limit) {}

    const std::chrono::milliseconds idle_limit;
    std::mutex mutex;
    std::condition_variable handed_over;
    // Tasks given to waiting threads and not yet taken: never more than `waiting`.
    std::deque<std::function<void()>> handed;
    int waiting = 0;
    bool closing = false;
};

TaskThreads::TaskThreads(std::chrono::milliseconds idle_limit)
    : shared_(std::make_shared<Shared>(idle_limit)) {}

TaskThreads::~TaskThreads() {
    std::lock_guard lock(shared_->mutex);
    shared_->closing = true;
    shared_->handed_over.notify_all();
}

void TaskThreads::run(std::function<void()> task) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->waiting > static_cast<int>(shared_->handed.size())) {
            shared_->handed.push_back(std::move(task));
            shared_->handed_over.notify_one();
            return;
        }
    }
    std::thread([shared = shared_, task = std::move(task)]() mutable {
        serve(shared, std::move(task));
    }).detach();
}

int TaskThreads::waiting() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->waiting;
}

void TaskThreads::serve(const std::shared_ptr<Shared>& shared, std::function<void()> task) {
    for (;;) {
        task();
        // What the task holds (its reply, the context) goes now, not when the next task comes.
        task = nullptr;
        std::unique_lock lock(shared->mutex);
        if (shared->closing) return;
        ++shared->waiting;
        shared->handed_over.wait_for(lock, shared->idle_limit,
                                     [&] { return !shared->handed.empty() || shared->closing; });
        --shared->waiting;
        // A task handed over is taken even while closing: it was accepted.
        if (shared->handed.empty()) return;
        task = std::move(shared->handed.front());
        shared->handed.pop_front();
    }
}

}  // namespace velmarinx
