#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace velmarinx {

// The one road from worker threads to the GTK main thread: command replies and events are posted
// here from any thread and run on the main thread in the order they were posted.
class MainQueue {
  public:
    void post(std::function<void()> task);

  private:
    static int drain(void* self);

    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool scheduled_ = false;
};

}  // namespace velmarinx
