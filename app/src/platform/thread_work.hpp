#pragma once

#include <exception>
#include <functional>

namespace velmarinx {

// The work of run_on_thread_with_stack as each system's thread entry sees it.
struct ThreadWork {
    const std::function<void()>* work;
    const char* name;
    std::exception_ptr failure;

    // Runs the work on the new thread. What it throws is kept: nothing may unwind out of the
    // thread's entry function.
    void run() noexcept {
        try {
            (*work)();
        } catch (...) {
            failure = std::current_exception();
        }
    }

    // Once the thread is joined: a failure of the work itself belongs to the caller, as if it had
    // run on the caller's thread.
    void rethrow_failure() const {
        if (failure) std::rethrow_exception(failure);
    }
};

}  // namespace velmarinx
