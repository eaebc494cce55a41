/*
 * Creates a file through a Win32 handle and passes its ownership on, first to a C runtime
 * descriptor and then to a stdio stream.
 */
#include "platform/file_handle.hpp"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/windows/fresh_file.hpp"

namespace velmarinx {

Result<FileHandle> create_fresh_file(const std::filesystem::path& file) {
    auto opened = windows::open_fresh_file(file);
    if (!opened) return Failure{opened.error()};
    // The C runtime takes the handle over: closing the stream closes it.
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(opened.value().get()), _O_WRONLY | _O_BINARY);
    if (descriptor == -1) return Failure{std::string(std::strerror(errno))};
    // Released only now: until the descriptor exists, a failure leaves the handle with its first
    // owner.
    opened.value().release();
    FileHandle handle(_fdopen(descriptor, "wb"));
    if (!handle) {
        // Saved first, since _close can change errno.
        int error = errno;
        _close(descriptor);
        return Failure{std::string(std::strerror(error))};
    }
    return handle;
}

}  // namespace velmarinx
