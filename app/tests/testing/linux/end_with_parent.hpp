#pragma once

#include <sys/types.h>

namespace velmarinx::testing {

// Called first thing in a child a test forks (and that does not simply run to its end): the
// kernel kills the child once its parent is gone, so a test process that crashes or is killed
// leaves no child behind holding its files and its runner's output. `parent` is the test
// process's id, taken before the fork: a parent that died before this call ends the child at once.
//
// The kernel sends the signal when the *thread* that forked ends, not only the process: fork
// from a thread that lives as long as the child should (a test's own thread does).
void end_with_parent(pid_t parent);

}  // namespace velmarinx::testing
