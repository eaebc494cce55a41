#include "platform/system_process_runner.hpp"

#include <io.h>

#include "platform/windows/child.hpp"

namespace velmarinx {

// The child's tree is in a job that this process's end does not end (the job is released at
// once); end_tree() ends the whole job.
std::unique_ptr<ReleasedChild> start_released_child(const ChildCommand& command, const Environment& base,
                                                    std::FILE* error_output) {
    HANDLE error_handle =
        error_output != nullptr ? reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(error_output))) : nullptr;
    if (error_handle == INVALID_HANDLE_VALUE) error_handle = nullptr;
    Child child = start_child(command, base, error_handle);
    // Released before anything else can happen: were this program to end now, the tree runs on.
    child.release_tree();
    return std::make_unique<ReleasedChildOf<Child>>(std::move(child));
}

}  // namespace velmarinx
