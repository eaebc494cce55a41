/*
 * Arms the kill signal first and checks the parent second, so a parent's death in between is
 * noticed.
 */
#include "testing/linux/end_with_parent.hpp"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace velmarinx::testing {

void end_with_parent(pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(1);
}

}  // namespace velmarinx::testing
