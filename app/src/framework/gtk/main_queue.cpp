#include "framework/gtk/main_queue.hpp"

#include <glib.h>

namespace velmarinx {

void MainQueue::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (!scheduled_) {
        scheduled_ = true;
        // Adding an idle source is safe from any thread and wakes the main loop.
        g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain, this, nullptr);
    }
}

int MainQueue::drain(void* self) {
    auto* queue = static_cast<MainQueue*>(self);
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(queue->mutex_);
        batch.swap(queue->tasks_);
        queue->scheduled_ = false;
    }
    for (auto& task : batch)
        task();
    return G_SOURCE_REMOVE;
}

}  // namespace velmarinx
