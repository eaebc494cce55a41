/*
 * Turns the profile's two ways of unpacking into one result. The profile either has already
 * unpacked in this process and hands back the outcome, or hands back a child command that still
 * has to run.
 */
#include "commands/install/unpack_archive.hpp"

#include "commands/install/long_step.hpp"

namespace velmarinx {

Result<void> unpack_archive(const CommandContext& context, EventSink& window, std::string_view stage,
                            const std::filesystem::path& archive, const std::filesystem::path& folder,
                            TopFolder top, std::string_view what) {
    const std::string failed = "Failed to extract " + std::string(what) + ": ";
    Unpacking unpacking = context.os.profile->unpack(archive, folder, top);
    if (auto* done = std::get_if<Result<void>>(&unpacking)) {
        if (!*done) return Failure{failed + done->error()};
        return {};
    }
    // A finished result has returned above, so what is left is a command.
    const ChildCommand& unpacker = std::get<ChildCommand>(unpacking);
    auto ran = run_child_with_timeout(*context.os.processes, unpacker, window, stage, context.limits);
    if (ran) return {};
    // Only a failed start gets the "Failed to extract" prefix; other step errors pass through
    // unchanged.
    if (ran.error().kind == LongStepFailure::Kind::NotStarted)
        return Failure{failed + unpacker.program + " could not be started: " + ran.error().text};
    return Failure{ran.error().text};
}

}  // namespace velmarinx
