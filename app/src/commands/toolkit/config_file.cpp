/*
 * Reads the configuration file under a size limit and puts one common prefix on each failure.
 */
#include "commands/toolkit/config_file.hpp"

#include "platform/files.hpp"

namespace velmarinx {

Result<std::optional<std::string>> read_config_file(const std::filesystem::path& file) {
    constexpr const char* kFailed = "Failed to read velmarin.json: ";
    auto read = read_regular_file(file, kConfigFileMaxBytes);
    if (!read) return Failure{kFailed + read.error()};
    // Exactly 1048576 bytes still pass; one more is refused.
    if (read.value() && read.value()->size() > kConfigFileMaxBytes)
        return Failure{std::string(kFailed) + "it is larger than 1 MiB"};
    return std::move(read).value();
}

}  // namespace velmarinx
