#pragma once

#include <cstddef>
#include <functional>
#include "support/result.hpp"

namespace velmarinx {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it. Returns the
// system's error text when the thread cannot be created; `work` has then not run.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                                      const std::function<void()>& work);

}  // namespace velmarinx
