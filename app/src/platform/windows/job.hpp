#pragma once

#include "platform/windows/unique_handle.hpp"
#include "support/result.hpp"

namespace velmarinx::windows {

// A Job object holding one child and everything it starts: the whole tree ends at once, and no
// grandchild slips out of it. While the job is held, closing it (also by this process's end,
// however it ends) ends the tree; a tree let go of on purpose is released first and runs on.
class Job {
  public:
    // A new job that ends its processes when its last handle closes. The system's error text
    // when it cannot be made.
    static Result<Job> create();

    // Puts a (suspended) process in the job.
    Result<void> assign(HANDLE process) const;
    // Ends every process in the job with `exit_code`.
    void terminate(UINT exit_code) const;
    // Lets the tree outlive the job's handle: closing it no longer ends the processes.
    void release() const;

  private:
    explicit Job(UniqueHandle handle) : handle_(std::move(handle)) {}
    UniqueHandle handle_;
};

}  // namespace velmarinx::windows
