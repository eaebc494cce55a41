#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/clock.hpp"
#include "app/context.hpp"
#include "framework/event_sink.hpp"
#include "support/http_client.hpp"
#include "support/result.hpp"

namespace velmarinx {

// The largest body a download takes when the server announces no length: generous for an archive
// of some tens of megabytes, and a bound on what a body that never ends leaves in the temporary
// folder.
inline constexpr std::uint64_t kLargestDownload = 512ull * 1024 * 1024;

// What a download needs besides its request: a fresh client per attempt, and the pauses and
// limits (scaled in tests).
struct DownloadServices {
    const HttpClientFactory& http;
    const Clock& clock;
    TimeLimits limits;
};

struct DownloadRequest {
    std::string url;                  // fetched unchanged
    std::filesystem::path target;     // created anew, never written through; removed after a failed attempt
    std::uint32_t start_percent = 0;  // where the caller's bar stands when the body starts
    std::uint32_t end_percent = 0;    // where it stands once the whole body has arrived
    std::string_view stage;           // event-name prefix of the caller
    // A body past its announced length, or past this, fails the attempt.
    std::uint64_t largest_body = kLargestDownload;
};

// Fetches an archive into `target` in up to three attempts, refusing HTML pages, bodies under
// 1 MiB and bodies past their announced length or `largest_body`, moving the caller's progress
// bar through its range and logging each attempt.
// Fails with "Download failed after 3 attempts: {last attempt's error}".
Result<void> download_with_progress(const DownloadServices& services, EventSink& window,
                                    const DownloadRequest& request);

// The bar's position after `received` of `announced` bytes (announced > 0).
std::uint32_t download_percent(std::uint32_t start, std::uint32_t end, std::uint64_t received,
                               std::uint64_t announced);

}  // namespace velmarinx
