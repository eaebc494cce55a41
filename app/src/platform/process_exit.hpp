#pragma once

namespace velmarinx {

// Ends the children of runs still in progress (not those let go of on purpose), flushes the
// standard streams and ends the process at once: running command threads are not waited for and
// no static destructor runs under them.
[[noreturn]] void exit_process_now(int code);

}  // namespace velmarinx
