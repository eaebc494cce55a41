#include "platform/process_exit.hpp"

#include <unistd.h>

#include <cstdio>

namespace velmarinx {

void exit_process_now(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

}  // namespace velmarinx
