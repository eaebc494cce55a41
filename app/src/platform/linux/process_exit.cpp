#include "platform/process_exit.hpp"

#include <unistd.h>

#include <cstdio>

#include "platform/linux/running_child_groups.hpp"

namespace velmarinx {

void exit_process_now(int code) {
    // Work still in progress ends with us; its children would otherwise run on as orphans.
    end_running_child_groups();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

}  // namespace velmarinx
