#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/clock.hpp"
#include "app/context.hpp"
#include "app/event_sink.hpp"
#include "support/http_client.hpp"
#include "support/result.hpp"

namespace velmarinx {

// What a download needs besides its request: a fresh client per attempt, and the pauses and
// limits (scaled in tests).
struct DownloadServices {
    const HttpClientFactory& http;
    const Clock& clock;
    TimeLimits limits;
};

struct DownloadRequest {
    std::string url;                  // fetched unchanged
    std::filesystem::path target;     // created or truncated; removed after a failed attempt
    std::uint32_t start_percent = 0;  // where the caller's bar stands when the body starts
    std::uint32_t end_percent = 0;    // where it stands once the whole body has arrived
    std::string_view stage;           // event-name prefix of the caller
};

// Fetches an archive into `target` in up to three attempts, refusing HTML pages and bodies
// under 1 MiB, moving the caller's progress bar through its range and logging each attempt.
// Fails with "Download failed after 3 attempts: {last attempt's error}".
Result<void> download_with_progress(const DownloadServices& services, EventSink& window,
                                    const DownloadRequest& request);

// The bar's position after `received` of `announced` bytes (announced > 0).
std::uint32_t download_percent(std::uint32_t start, std::uint32_t end, std::uint64_t received,
                               std::uint64_t announced);

}  // namespace velmarinx
