#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace velmarinx {

// Runs each task at once on a thread of its own. A thread whose task has ended waits a while for
// the next one, and a new task goes to such a waiting thread when there is one, else to a new
// thread: starting a thread costs far more than handing work to one (on a busy machine it made
// a quick command's round trip several times slower). Nothing ever queues behind a running task,
// and no task waits for a thread.
class TaskThreads {
  public:
    explicit TaskThreads(std::chrono::milliseconds idle_limit = std::chrono::seconds(30));
    // Waiting threads end; running tasks go on to their end on their detached threads.
    ~TaskThreads();
    TaskThreads(const TaskThreads&) = delete;
    TaskThreads& operator=(const TaskThreads&) = delete;

    // Throws std::system_error, with `task` not run, when a thread is needed and none can start.
    void run(std::function<void()> task);

    // Threads that wait for a task; for tests.
    int waiting() const;

  private:
    struct Shared;
    // A thread's life: its first task, then each one handed to it, until it waits too long.
    static void serve(const std::shared_ptr<Shared>& shared, std::function<void()> task);

    std::shared_ptr<Shared> shared_;
};

}  // namespace velmarinx
