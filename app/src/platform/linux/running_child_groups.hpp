#pragma once

#include <sys/types.h>

namespace velmarinx {

// The process groups of children that a run is still waiting for. The program's exit ends them,
// so that closing the window in the middle of an extraction or a probe leaves no orphan behind.
// A child let go of on purpose (a detached start, a child left running past its limit) is never
// on the list.

// Keeps `group` on the list while it lives. The caller must not reap the group's leader before
// this is dropped: a zombie leader keeps the group id from being reused by another process.
class RunningChildGroup {
  public:
    explicit RunningChildGroup(pid_t group);
    ~RunningChildGroup();
    RunningChildGroup(const RunningChildGroup&) = delete;
    RunningChildGroup& operator=(const RunningChildGroup&) = delete;

  private:
    pid_t group_;
};

// SIGKILL to every group on the list. Safe from any thread.
void end_running_child_groups();

}  // namespace velmarinx
