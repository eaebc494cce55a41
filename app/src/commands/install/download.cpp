/*
 * Downloads a file over HTTP to a target path, starting afresh after each failed try. The
 * response's head is checked first and opens the file; each chunk is then held against a size
 * bound, written and counted; the last checks run once the transfer is over. The two handlers can
 * only answer true or false, so they leave their reason in a shared error field that is read
 * before the transfer's own result. A failed try's file is closed and its removal attempted before
 * the next try begins.
 */
#include "commands/install/download.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

#include "commands/install/install_events.hpp"
#include "platform/file_handle.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

constexpr int kAttempts = 3;
constexpr std::chrono::milliseconds kDownloadRetryPause = 2s;
constexpr std::chrono::milliseconds kDownloadLimit = 300s;
constexpr std::chrono::milliseconds kConnectLimit = 30s;
constexpr std::uint64_t kSmallestArchive = 1024 * 1024;
constexpr double kMegabyte = 1024.0 * 1024.0;

// One digit after the point, whatever locale the window toolkit has set.
std::string megabytes(std::uint64_t bytes) {
    // 1572864 bytes become "1.5". Even the largest 64-bit count needs only 14 digits before the
    // point, so the buffer is large enough.
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(bytes) / kMegabyte,
                                      std::chars_format::fixed, 1);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

// A content type holding other bytes is treated as if the server had sent none, so it can neither
// refuse the download nor end up in an error text.
bool is_visible_ascii_or_tab(std::string_view value) {
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7e)) return false;
    }
    return true;
}

std::string os_error_text(int error) {
    return std::generic_category().message(error);
}

// One attempt: a new client, a new request, a new file.
class Attempt {
  public:
    Attempt(const DownloadServices& services, EventSink& window, const DownloadRequest& request)
        : services_(services), window_(window), request_(request), last_percent_(request.start_percent) {}

    // Succeeds when the whole body is in the file.
    Result<void> run() {
        ClientOptions options;
        options.timeout = services_.limits.scaled(kDownloadLimit);
        options.connect_timeout = services_.limits.scaled(kConnectLimit);
        auto made = services_.http.create(options);
        if (!made) return Failure{"Failed to build HTTP client: " + made.error()};

        HttpRequest get;
        get.url = request_.url;
        ResponseHandler handler;
        handler.on_head = [this](const ResponseHead& head) { return accept_head(head); };
        handler.on_chunk = [this](std::string_view chunk) { return store_chunk(chunk); };
        HttpResult result = made.value()->send(get, handler);

        // A handler that refused knows the exact reason, so its text goes before the error the
        // transfer gives for having been stopped.
        if (error_) return Failure{*error_};
        if (!result.ok()) {
            // Without a head the server never answered; with one, the transfer broke off later.
            if (!result.head) return Failure{"Failed to connect: " + result.error->text};
            return Failure{"Download error: " + result.error->text};
        }
        if (!file_) return Failure{"Download error: no response body"};
        // Written bytes may still sit in the stream's buffer, so a full disk can show only here.
        // The flush comes before the close because the close reports nothing to this method.
        if (std::fflush(file_.get()) != 0) return Failure{"Flush error: " + os_error_text(errno)};
        file_.reset();
        // Exactly 1048576 bytes pass, one fewer fails. The count is of bytes received, so this
        // also works when no length was announced.
        if (received_ < kSmallestArchive) {
            return Failure{
                "Download produced only " + std::to_string(received_) +
                " bytes (expected at least 1 MB). The server may have returned an error page or the "
                "transfer was truncated."};
        }
        return {};
    }

    std::uint64_t received() const { return received_; }
    void close_file() { file_.reset(); }

  private:
    bool accept_head(const ResponseHead& head) {
        if (head.status < 200 || head.status > 299) {
            error_ = "Download failed with status: " + head.status_text();
            return false;
        }
        auto content_type = head.header("content-type");
        // Only the beginning is compared, so a type followed by parameters, such as "text/html;
        // charset=utf-8", is refused too.
        if (content_type && is_visible_ascii_or_tab(*content_type) &&
            content_type->starts_with("text/html")) {
            error_ = "Server returned HTML instead of a file (content-type: " + *content_type +
                     "). The download URL may be invalid.";
            return false;
        }
        // Zero stands for an unknown length: the body is then bounded by the request alone and no
        // progress is sent. With 40 MiB announced and 512 MiB allowed, the bound is 40 MiB.
        announced_ = head.content_length().value_or(0);
        largest_ = announced_ != 0 ? std::min(announced_, request_.largest_body) : request_.largest_body;
        auto created = create_fresh_file(request_.target);
        if (!created) {
            error_ = "Failed to create file " + utf8_from_path(request_.target) + ": " + created.error();
            return false;
        }
        file_ = std::move(created).value();
        return true;
    }

    bool store_chunk(std::string_view chunk) {
        // A body that never ends would fill the temporary folder; chunked framing is not held to
        // an announced length by the transfer itself.
        if (chunk.size() > largest_ - received_) {
            error_ = "Download error: the body is larger than " + std::to_string(largest_) + " bytes";
            return false;
        }
        // An empty chunk may come with a null pointer, so it is not handed to the write.
        if (!chunk.empty() && std::fwrite(chunk.data(), 1, chunk.size(), file_.get()) != chunk.size()) {
            error_ = "Write error: " + os_error_text(errno);
            return false;
        }
        received_ += chunk.size();
        if (announced_ == 0) return true;
        std::uint32_t percent =
            download_percent(request_.start_percent, request_.end_percent, received_, announced_);
        // Sends an event only when the whole percent rises, not for each chunk. Over a range from
        // 10 to 30, a 40 MiB body gives an event about every 2 MiB, the first at 11.
        if (percent > last_percent_) {
            emit_progress(window_, request_.stage, percent,
                          "Downloading... " + megabytes(received_) + "MB / " + megabytes(announced_) + "MB");
            last_percent_ = percent;
        }
        return true;
    }

    // These three are borrowed, so what they refer to must outlive the attempt.
    const DownloadServices& services_;
    EventSink& window_;
    const DownloadRequest& request_;
    // Begins at the start percent in each attempt, so a retry sends the lower positions again.
    std::uint32_t last_percent_;
    std::uint64_t announced_ = 0;
    std::uint64_t largest_ = 0;  // what the body may hold, set with the head
    // Never above the largest size, because a chunk that would pass it is refused before it is
    // counted. That keeps the subtraction in the size check from wrapping around.
    std::uint64_t received_ = 0;
    FileHandle file_;
    std::optional<std::string> error_;
};

}  // namespace

std::uint32_t download_percent(std::uint32_t start, std::uint32_t end, std::uint64_t received,
                               std::uint64_t announced) {
    // From 10 to 30 with 15 of 40 bytes received, the span 20 times 0.375 is 7.5, cut to 7, which
    // gives 17. The span is a floating-point number so that an end below the start turns negative
    // instead of wrapping; the clamp then holds the bar at the start.
    double span = static_cast<double>(end) - static_cast<double>(start);
    double product = span * (static_cast<double>(received) / static_cast<double>(announced));
    product = std::clamp(product, 0.0, 4294967295.0);
    // Added in 64 bits, since the start plus the largest clamped product would not fit in 32; the
    // sum is capped afterwards.
    std::uint64_t percent = std::uint64_t{start} + static_cast<std::uint64_t>(std::trunc(product));
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(percent, 0xFFFFFFFFu));
}

Result<void> download_with_progress(const DownloadServices& services, EventSink& window,
                                    const DownloadRequest& request) {
    std::string last_error;
    for (int n = 1; n <= kAttempts; ++n) {
        if (n > 1) {
            emit_log(window, request.stage,
                     "Download retry " + std::to_string(n) + "/" + std::to_string(kAttempts) + "...");
            // Pauses come only between tries, so the last failure is returned without waiting.
            services.clock.sleep_for(services.limits.paused(kDownloadRetryPause));
        }
        emit_log(window, request.stage, "Downloading from " + request.url);

        Attempt attempt(services, window, request);
        Result<void> attempted = attempt.run();
        if (attempted) {
            emit_log(window, request.stage, "Download complete: " + megabytes(attempt.received()) + "MB");
            return {};
        }
        emit_log(window, request.stage,
                 "Download attempt " + std::to_string(n) + " failed: " + attempted.error());
        last_error = attempted.error();
        // The attempt lives until the end of this pass and would keep the file open; on Windows an
        // open file usually cannot be removed.
        attempt.close_file();
        std::error_code ignored;
        std::filesystem::remove(request.target, ignored);
    }
    return Failure{"Download failed after " + std::to_string(kAttempts) + " attempts: " + last_error};
}

}  // namespace velmarinx
