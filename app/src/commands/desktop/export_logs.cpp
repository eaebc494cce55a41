/*
 * Saves the log lines handed over by the caller as a new text file in the logs folder and answers
 * its path. The folder is created first, and each step that fails ends the command with its own
 * message.
 */
#include "commands/desktop/export_logs.hpp"

#include <system_error>

#include "commands/toolkit/tools.hpp"
#include "platform/files.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {

std::string unix_timestamp_secs(const Clock& clock) {
    auto since_epoch = clock.wall_now().time_since_epoch();
    // Tested before the cast, which rounds toward zero and would turn -1.5 seconds into "-1".
    if (since_epoch.count() < 0) return "0";
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

Outcome export_logs(const CommandCall& call) {
    auto home = velmarin_home_dir(call.context);
    if (!home.ok()) return Outcome::failure(home.error());

    std::filesystem::path log_dir = home.value() / "logs";
    std::error_code ec;
    std::filesystem::create_directories(log_dir, ec);
    if (ec) return Outcome::failure("Failed to create log directory: " + ec.message());

    // The name has a resolution of one second: two exports within the same second get the same
    // path.
    std::filesystem::path file =
        log_dir / ("install-log-" + unix_timestamp_secs(*call.context.clock) + ".txt");
    if (auto written = write_whole_file(file, join(call.args.texts("logs"), "\n")); !written)
        return Outcome::failure("Failed to write log file: " + written.error());
    return Outcome::success(utf8_from_path(file));
}

}  // namespace velmarinx
