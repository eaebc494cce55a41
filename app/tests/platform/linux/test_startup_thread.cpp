/*
 * Checks running a piece of work on a separate thread with a chosen stack size: where it runs, and
 * how a failed creation or a throwing task is reported.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <thread>

#include "platform/startup_thread.hpp"
#include "testing/result_text.hpp"

namespace velmarinx {
namespace {

TEST(StartupThread, RunsTheWorkOnItsOwnThreadWithTheStackAsked) {
    const auto caller = std::this_thread::get_id();
    std::thread::id worker;
    std::size_t stack = 0;
    // The work fills locals of this test by reference, which relies on the call returning only
    // after the work has ended.
    auto failure = testing::failure_of(run_on_thread_with_stack(8 * 1024 * 1024, "startup", [&] {
        worker = std::this_thread::get_id();
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
    }));
    EXPECT_FALSE(failure.has_value());
    EXPECT_NE(worker, caller);
    // At least, not exactly, since the system may round a stack size up.
    EXPECT_GE(stack, 8u * 1024u * 1024u);
}

TEST(StartupThread, AThreadThatCannotBeCreatedReportsWhyAndRunsNothing) {
    bool ran = false;
    // No system grants a stack of this size.
    auto failure =
        testing::failure_of(run_on_thread_with_stack(std::size_t{1} << 62, "startup", [&] { ran = true; }));
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->empty());
    EXPECT_FALSE(ran);
}

// An exception escaping a plain std::thread would terminate the program, so it must be carried
// over to the calling thread.
TEST(StartupThread, AFailureOfTheWorkReachesTheCaller) {
    EXPECT_THROW(
        (void)run_on_thread_with_stack(8 * 1024 * 1024, "startup", [] { throw std::runtime_error("fault"); }),
        std::runtime_error);
}

}  // namespace
}  // namespace velmarinx
