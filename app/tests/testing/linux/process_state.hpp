#pragma once

#include <sys/types.h>

namespace velmarinx::testing {

// True once `pid` no longer runs: gone, or a zombie waiting for whoever adopted it.
bool process_ended(pid_t pid);

// Waits (up to 10 s) for process_ended(pid); returns whether it ended.
bool wait_until_ended(pid_t pid);

// True when `pid` was our child and has been reaped: no zombie of ours is left behind.
bool is_reaped(pid_t pid);

}  // namespace velmarinx::testing
