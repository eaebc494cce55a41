#include "platform/system_process_runner.hpp"

#include <cstdio>

#include "platform/linux/child.hpp"

namespace velmarinx {

std::unique_ptr<ReleasedChild> start_released_child(const ChildCommand& command, const Environment& base,
                                                    std::FILE* error_output) {
    // Not put among the running child groups: the program's exit must not end it. Its own
    // process group keeps it out of reach of signals meant for ours.
    Child child = start_child(command, base, error_output ? ::fileno(error_output) : -1);
    return std::make_unique<ReleasedChildOf<Child>>(std::move(child));
}

}  // namespace velmarinx
