#pragma once

#include <filesystem>
#include <string_view>

#include "app/context.hpp"
#include "framework/event_sink.hpp"
#include "support/result.hpp"

namespace velmarinx {

// Unpacks `archive` into `folder` the way the system does (PlatformProfile::unpack): an unpacker
// child runs as a long install step of `stage`, its lines logged. Fails with
// "Failed to extract {what}: {reason}" when the unpacker cannot be started (the reason after
// "{program} could not be started: ") or when unpacking in this process fails, and with the
// step's own text when the child fails.
Result<void> unpack_archive(const CommandContext& context, EventSink& window, std::string_view stage,
                            const std::filesystem::path& archive, const std::filesystem::path& folder,
                            TopFolder top, std::string_view what);

}  // namespace velmarinx
