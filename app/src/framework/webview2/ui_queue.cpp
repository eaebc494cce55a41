#include "framework/webview2/ui_queue.hpp"

namespace velmarinx::webview2 {

void UiQueue::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (!scheduled_) {
        // Posting a message is safe from any thread and wakes the window's loop; one message
        // stands for every task posted until it runs.
        scheduled_ = PostMessageW(window_, kRunMessage, 0, 0) != FALSE;
    }
}

void UiQueue::run_posted() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
        scheduled_ = false;
    }
    for (auto& task : batch)
        task();
}

}  // namespace velmarinx::webview2
