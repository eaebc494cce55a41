/*
 * Ties the life of a process tree to a kernel job handle through the job's kill-on-close limit.
 * Creation sets the limit before the job is handed out, so a process assigned later is covered
 * from its first moment in it. Release clears the limit, while terminate ends the processes
 * whatever it says.
 */
#include "platform/windows/job.hpp"

#include "platform/windows/wide_text.hpp"

namespace velmarinx::windows {
namespace {

// The call replaces the job's whole set of basic limit flags, so 0 clears kill-on-close.
bool set_kill_on_close(HANDLE job, bool kill) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = kill ? JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE : 0;
    return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) != 0;
}

}  // namespace

Result<Job> Job::create() {
    // Not inheritable: a child holding a copy would keep its own tree alive past our end.
    UniqueHandle handle(CreateJobObjectW(nullptr, nullptr));
    if (!handle.valid()) return Failure{last_error_text()};
    if (!set_kill_on_close(handle.get(), true)) return Failure{last_error_text()};
    return Job(std::move(handle));
}

Result<void> Job::assign(HANDLE process) const {
    if (!AssignProcessToJobObject(handle_.get(), process)) return Failure{last_error_text()};
    return {};
}

void Job::terminate(UINT exit_code) const {
    TerminateJobObject(handle_.get(), exit_code);
}

void Job::release() const {
    set_kill_on_close(handle_.get(), false);
}

}  // namespace velmarinx::windows
