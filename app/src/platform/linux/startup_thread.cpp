/*
 * Runs a callable to completion on a new named thread with a chosen stack size, returning setup
 * errors as a Failure.
 */
#include "platform/startup_thread.hpp"

#include <pthread.h>

#include <cstring>

#include "platform/thread_work.hpp"

namespace velmarinx {
namespace {

void* thread_main(void* raw) {
    auto* job = static_cast<ThreadWork*>(raw);
    pthread_setname_np(pthread_self(), job->name);
    job->run();
    return nullptr;
}

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                                      const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (int rc = pthread_attr_init(&attributes); rc != 0) return Failure{std::string(std::strerror(rc))};
    int rc = pthread_attr_setstacksize(&attributes, stack_bytes);
    // The thread gets a pointer to this local, so the join below must come before returning.
    ThreadWork job{&work, name, nullptr};
    pthread_t thread{};
    // Skipped when the stack size was refused, for example below the system minimum; rc then
    // carries that error.
    if (rc == 0) rc = pthread_create(&thread, &attributes, &thread_main, &job);
    pthread_attr_destroy(&attributes);
    if (rc != 0) return Failure{std::string(std::strerror(rc))};
    pthread_join(thread, nullptr);
    job.rethrow_failure();
    return {};
}

}  // namespace velmarinx
