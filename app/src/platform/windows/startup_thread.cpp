#include <process.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/startup_thread.hpp"
#include "platform/thread_work.hpp"
#include "platform/windows/unique_handle.hpp"
#include "platform/windows/wide_text.hpp"

namespace velmarinx {
namespace {

unsigned __stdcall thread_main(void* raw) {
    auto* job = static_cast<ThreadWork*>(raw);
    // The name is for debuggers only; mingw-w64 10 does not declare the call that sets it.
    (void)job->name;
    job->run();
    return 0;
}

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                                      const std::function<void()>& work) {
    ThreadWork job{&work, name, nullptr};
    // _beginthreadex, not CreateThread, so the C runtime is set up for the thread. The size is
    // what the stack may grow to (a reservation), not memory committed at once.
    auto handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), &thread_main, &job,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) return Failure{std::string(std::strerror(errno))};
    windows::UniqueHandle thread(reinterpret_cast<HANDLE>(handle));
    WaitForSingleObject(thread.get(), INFINITE);
    job.rethrow_failure();
    return {};
}

}  // namespace velmarinx
