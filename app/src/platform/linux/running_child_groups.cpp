/*
 * Keeps a mutex-guarded, process-wide list of process groups that guard objects join and leave, so
 * that whatever is still listed can be killed in one call.
 */
#include "platform/linux/running_child_groups.hpp"

#include <signal.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace velmarinx {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<pid_t> groups;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

RunningChildGroup::RunningChildGroup(pid_t group) : group_(group) {
    std::lock_guard lock(registry().mutex);
    registry().groups.push_back(group_);
}

RunningChildGroup::~RunningChildGroup() {
    std::lock_guard lock(registry().mutex);
    auto& groups = registry().groups;
    auto found = std::find(groups.begin(), groups.end(), group_);
    if (found != groups.end()) groups.erase(found);
}

void end_running_child_groups() {
    std::lock_guard lock(registry().mutex);
    // A negative pid signals the whole group. Holding the lock makes guard destructors wait, so no
    // listed id is dropped mid-loop.
    for (pid_t group : registry().groups)
        ::kill(-group, SIGKILL);
}

}  // namespace velmarinx
