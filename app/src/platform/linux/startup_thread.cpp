#include "platform/startup_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>

namespace velmarinx {
namespace {

struct ThreadWork {
    const std::function<void()>* work;
    const char* name;
    std::exception_ptr failure;
};

void* thread_main(void* raw) {
    auto* job = static_cast<ThreadWork*>(raw);
    pthread_setname_np(pthread_self(), job->name);
    try {
        (*job->work)();
    } catch (...) {
        job->failure = std::current_exception();
    }
    return nullptr;
}

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                                      const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (int rc = pthread_attr_init(&attributes); rc != 0) return Failure{std::string(std::strerror(rc))};
    int rc = pthread_attr_setstacksize(&attributes, stack_bytes);
    ThreadWork job{&work, name, nullptr};
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attributes, &thread_main, &job);
    pthread_attr_destroy(&attributes);
    if (rc != 0) return Failure{std::string(std::strerror(rc))};
    pthread_join(thread, nullptr);
    // A failure of the work itself belongs to the caller, as if it had run on the caller's thread.
    if (job.failure) std::rethrow_exception(job.failure);
    return {};
}

}  // namespace velmarinx
