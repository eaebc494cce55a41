#include <cstdio>
#include <cstdlib>

#include "platform/process_exit.hpp"

namespace velmarinx {

void exit_process_now(int code) {
    // The children of runs still in progress are in jobs that end when their handles close, which
    // this process's end does; children let go of on purpose were released from theirs.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

}  // namespace velmarinx
