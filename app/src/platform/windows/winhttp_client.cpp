/*
 * Runs asynchronous WinHTTP behind a blocking send(). For each address in a redirect chain,
 * open_request() sets up the handles, sends, and waits for the head; send() then either follows
 * the redirect or lets deliver() pass head and body to the handler. WinHTTP's threads report each
 * step into an Exchange, which the sending thread reads under its mutex. A step has to go in the
 * order expect_step(), WinHTTP call, await_step(). OpenRequest closes the handles on each way out,
 * while its Exchange stays alive until the last notification.
 */
#include "platform/windows/winhttp_client.hpp"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/files.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows_pure/http_address.hpp"
#include "support/http_header_check.hpp"
#include "support/http_response_head.hpp"
#include "support/loopback_host.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using windows::is_https_address;
using windows::resolve_redirect;

// Connecting gives up after this long when the client names no connect limit.
constexpr milliseconds kDefaultConnectLimit{300'000};
// How much of the body one read asks for.
constexpr DWORD kReadSize = 64 * 1024;

// unique_ptr does not call its deleter for null, so a handle that failed to open needs no test
// here.
struct InternetHandleCloser {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

// The proxy the user's system settings name (or find by auto-detection or a PAC script), as
// browsers use it, rather than the machine-wide WinHTTP setting alone.
constexpr DWORD kUsersProxy = WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY;

// The async flag passes on to the connections and requests made from this session: sending,
// receiving and reading return at once and report their end to the status callback. Null on
// failure, with the reason in GetLastError().
HINTERNET open_session(DWORD access) {
    return WinHttpOpen(nullptr, access, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
}

// The result has no head, so a redirect that send() refuses is not mistaken for a final answer.
HttpResult failed(HttpErrorKind kind, std::string text) {
    HttpResult result;
    result.error = HttpError{kind, std::move(text)};
    return result;
}

// `flags` is a bit mask and several bits may be set, but only the first match is told: a
// certificate that is both expired and from an unknown issuer is reported for its issuer. With no
// known bit set the general handshake text is used.
std::string certificate_problem(DWORD flags) {
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA)
        return "the server's certificate is not issued by a trusted authority";
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID)
        return "the server's certificate does not name the host";
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID)
        return "the server's certificate has expired or is not valid yet";
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED) return "the server's certificate was revoked";
    return "the TLS handshake with the server failed";
}

// `secure_flags` matters only for the TLS codes; for the others it is ignored, so callers may pass
// whatever the Exchange holds.
HttpError error_of(DWORD code, DWORD secure_flags) {
    switch (code) {
        case ERROR_WINHTTP_TIMEOUT:
            return {HttpErrorKind::Timeout, "the server did not answer in time"};
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return {HttpErrorKind::Connect, "could not resolve the host name"};
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return {HttpErrorKind::Connect, "could not connect to the server"};
        // The code says little more than that TLS failed; the reason comes from the flags that an
        // earlier notification left in the Exchange.
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        case ERROR_WINHTTP_SECURE_INVALID_CERT:
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
            return {HttpErrorKind::Connect, certificate_problem(secure_flags)};
        case ERROR_WINHTTP_CONNECTION_ERROR:
            return {HttpErrorKind::Other, "the connection was reset or closed"};
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
            return {HttpErrorKind::Other, "the server's answer did not read as HTTP"};
        case ERROR_WINHTTP_INVALID_URL:
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
            return {HttpErrorKind::Other, "the address is not a valid http or https address"};
        default:
            return {HttpErrorKind::Other, "WinHTTP error " + std::to_string(code)};
    }
}

// What the system reports about one request handle. WinHTTP calls back on its own threads; the
// sending thread starts one step at a time and waits here for it, or for its deadline.
class Exchange {
  public:
    // The callback is set on the session and inherited, so it also hears of session and connection
    // handles, and of the request before its context is set. Those come with context 0 and concern
    // no Exchange.
    static void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
        if (context == 0) return;
        // Freed (when this was its last owner) only once record() has returned and let go of the lock.
        std::shared_ptr<Exchange> last_owner =
            reinterpret_cast<Exchange*>(context)->record(status, info, length);
    }

    // A bare pointer that owns nothing: WinHTTP may use it until the handle's closing
    // notification, which is why live_until_closed() exists.
    DWORD_PTR context() { return reinterpret_cast<DWORD_PTR>(this); }
    // WinHTTP fills this without taking the lock. Read it only after await_step() returned true
    // for a read, and before the next read starts. It belongs to the Exchange so that a read still
    // running after a timeout writes into live memory.
    char* buffer() { return buffer_.data(); }

    // Called before each step is started.
    void expect_step() {
        // The callback can run on another thread before the WinHTTP call has even returned.
        // Clearing the state after that call could wipe out the completion, and await_step() would
        // then sit until the deadline. `secure_flags_` is left as it is.
        std::lock_guard lock(mutex_);
        step_done_ = false;
        step_error_ = 0;
        bytes_read_ = 0;
    }
    // Waits for the step; false when the deadline passed first.
    bool await_step(Clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        // The predicate is tested before sleeping too, so a step that ended before this call is
        // not missed. True means only that the step ended; step_error() tells whether it
        // succeeded.
        return changed_.wait_until(lock, deadline, [this] { return step_done_; });
    }
    // Zero means success; record() makes sure a failed step never leaves zero here.
    DWORD step_error() {
        std::lock_guard lock(mutex_);
        return step_error_;
    }
    DWORD secure_flags() {
        std::lock_guard lock(mutex_);
        return secure_flags_;
    }
    DWORD bytes_read() {
        std::lock_guard lock(mutex_);
        return bytes_read_;
    }
    // Keeps `self` alive until the request handle's last notification, after which nothing calls
    // back any more. A step still running when the handle is closed may end only at the system's
    // own limit, and the caller does not wait for that.
    void live_until_closed(std::shared_ptr<Exchange> self) {
        std::lock_guard lock(mutex_);
        // Once the closing notification has come, nothing would ever empty `self_` again, and the
        // object would keep itself alive for good.
        if (!closed_) self_ = std::move(self);
    }

  private:
    // Runs on a WinHTTP thread. Cases that `break` wake the waiting thread; those that return do
    // not. The result is non-null only for the closing notification, when it hands over the
    // reference kept in `self_`.
    std::shared_ptr<Exchange> record(DWORD status, LPVOID info, DWORD length) {
        std::lock_guard lock(mutex_);
        switch (status) {
            // One step runs at a time, so both notifications can share one flag: the waiting
            // thread knows which step it started.
            case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
            case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
                step_done_ = true;
                break;
            case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
                // For this notification `length` is the number of bytes placed in the buffer; 0
                // marks the end of the body.
                bytes_read_ = length;
                step_done_ = true;
                break;
            // This does not end the step. The request error that follows does, and by then the
            // flags must be stored for error_of(). The wake-up below is harmless, since
            // await_step() still finds the step unfinished.
            case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
                if (info != nullptr && length >= sizeof(DWORD)) secure_flags_ = *static_cast<DWORD*>(info);
                break;
            case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
                // An error value of 0 would read as success in step_error(), so both a missing
                // result and a zero code are replaced by something non-zero.
                step_error_ = info != nullptr ? static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError : 1;
                if (step_error_ == 0) step_error_ = ERROR_WINHTTP_INTERNAL_ERROR;
                step_done_ = true;
                break;
            case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
                closed_ = true;
                // Moving the pointer out breaks the cycle made by live_until_closed(). Resetting
                // it here instead could destroy the mutex while this function still holds it.
                return std::move(self_);
            // Other notifications, such as a handle being created, say nothing about the step in
            // progress.
            default:
                return nullptr;
        }
        changed_.notify_all();
        return nullptr;
    }

    // Guards the fields below except `buffer_`, whose use is ordered by the steps themselves.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool step_done_ = false;
    DWORD step_error_ = 0;
    DWORD bytes_read_ = 0;
    DWORD secure_flags_ = 0;
    bool closed_ = false;
    // Set when OpenRequest is destroyed and emptied by the closing notification; in between, the
    // object owns itself on purpose.
    std::shared_ptr<Exchange> self_;
    std::vector<char> buffer_ = std::vector<char>(kReadSize);
};

// A request handle whose notifications go to an Exchange, which lives until WinHTTP is done with it.
class OpenRequest {
  public:
    // `request` must already carry the Exchange as its context. Without it the closing
    // notification would arrive with context 0, and the Exchange would never let go of itself.
    OpenRequest(InternetHandle session, InternetHandle connection, HINTERNET request,
                std::shared_ptr<Exchange> exchange)
        : session_(std::move(session)),
          connection_(std::move(connection)),
          request_(request),
          exchange_(std::move(exchange)) {}
    // A copy would close the same request handle twice.
    OpenRequest(const OpenRequest&) = delete;
    OpenRequest& operator=(const OpenRequest&) = delete;
    ~OpenRequest() {
        // This has to come before the close, as the closing notification may arrive during
        // WinHttpCloseHandle() or at any time after it. The members then go in reverse order, so
        // the connection is closed before its session.
        exchange_->live_until_closed(exchange_);
        WinHttpCloseHandle(request_);
    }

    HINTERNET handle() const { return request_; }
    Exchange& exchange() const { return *exchange_; }

  private:
    InternetHandle session_;
    InternetHandle connection_;
    // Not an InternetHandle, because the destructor has to arrange the Exchange's lifetime before
    // closing it.
    HINTERNET request_;
    std::shared_ptr<Exchange> exchange_;
};

struct Target {
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;  // with the query
    bool secure = false;
};

// Splits an address into what WinHttpConnect() and WinHttpOpenRequest() take separately. None when
// it does not parse, has no host, or has a scheme other than http and https.
std::optional<Target> crack(const std::string& url) {
    std::wstring wide = windows::wide_from_utf8(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks for a pointer into `wide` instead of a copy. These
    // parts are not zero-terminated, so they are read by their lengths and copied into Target
    // before `wide` goes away.
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return std::nullopt;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
    if (parts.dwHostNameLength == 0) return std::nullopt;
    Target target;
    target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    // When the address names no port, WinHTTP fills in the scheme's own: 80 for http, 443 for
    // https.
    target.port = parts.nPort;
    target.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The fragment is the page's own business and never goes to the server.
    std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    // The extra part holds query and fragment together: path "/a" with extra "?b=1#c" gives
    // "/a?b=1". Without a '#', find() returns npos and the whole part is kept.
    target.path += extra.substr(0, extra.find(L'#'));
    // A query directly after the host leaves no path: "?b=1" becomes "/?b=1", as a request line
    // needs a leading slash.
    if (target.path.empty() || target.path.front() != L'/') target.path.insert(0, L"/");
    target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    return target;
}

const wchar_t* verb_of(HttpMethod method) {
    switch (method) {
        case HttpMethod::Head:
            return L"HEAD";
        case HttpMethod::Post:
            return L"POST";
        case HttpMethod::Get:
            break;
    }
    return L"GET";
}

// Keeps nothing but its options. Each hop opens its own session, connection and request, so no
// WinHTTP handle is shared between sends.
class WinHttpClient final : public HttpClient {
  public:
    explicit WinHttpClient(ClientOptions options) : options_(std::move(options)) {}

    HttpResult send(const HttpRequest& request, const ResponseHandler& handler) const override {
        // Checked before any handle is opened, so a refused request causes no network traffic.
        if (auto refusal = refuse_unsafe_headers(request.headers))
            return failed(HttpErrorKind::Other, *refusal);

        const auto started = Clock::now();
        // The request's own limit wins over the client's. The deadline is fixed once and covers
        // the whole redirect chain and the body; a limit of zero or less counts as 1 ms, and no
        // limit at all as the farthest time point.
        const auto limit = request.timeout ? request.timeout : options_.timeout;
        const auto deadline = limit ? started + std::max(*limit, milliseconds(1)) : Clock::time_point::max();
        const auto connect_limit = options_.connect_timeout.value_or(kDefaultConnectLimit);

        // Read once from the caller's address, so that a request begun on https has to stay on
        // https through the entire chain.
        const bool secure = is_https_address(request.url);
        std::string url = request.url;
        HttpMethod method = request.method;
        bool with_body = method == HttpMethod::Post;
        long redirects = 0;
        for (;;) {
            // Connecting gets a fresh limit on each hop but never runs past the overall deadline:
            // with 10 s overall and 4 s to connect, a hop begun at 8 s must be connected by 10 s,
            // not 12 s. The hop refers to `url`, which may change only once the hop is finished
            // with.
            Hop hop{
                url,   method,       with_body, deadline, std::min(deadline, Clock::now() + connect_limit),
                limit, connect_limit};
            HttpResult result;
            auto open = open_request(request, hop, result);
            if (!open) return result;
            // Points into `result`, so it must not be used after `result` is moved into deliver().
            const ResponseHead* head = result.head ? &*result.head : nullptr;
            auto location = head ? head->header("location") : std::nullopt;
            // 304 means the caller's copy is still good and leads nowhere. It goes to the handler
            // as an ordinary answer, as does a redirect without a Location header or with
            // following switched off.
            if (head && options_.redirects.follow && head->status / 100 == 3 && head->status != 304 &&
                location) {
                // The count goes up before the test: a limit of 5 lets five redirects through and
                // fails on the sixth. A negative limit acts as 0.
                if (++redirects > std::max(0L, options_.redirects.limit))
                    return failed(HttpErrorKind::Other, "too many redirects (more than " +
                                                            std::to_string(options_.redirects.limit) + ")");
                auto next = resolve_redirect(url, *location);
                if (!next)
                    return failed(HttpErrorKind::Other,
                                  "the server redirected to an address we do not follow");
                // What was asked over https is never answered over plain http.
                if (secure && !is_https_address(*next))
                    return failed(HttpErrorKind::Other, "refused a redirect away from https");
                url = std::move(*next);
                // As browsers do: a redirected POST becomes a GET, except where the code says to repeat it.
                if (head->status != 307 && head->status != 308 && method == HttpMethod::Post) {
                    // Only POST is changed; HEAD stays HEAD on every redirect. 307 and 308 keep
                    // both the method and the body.
                    method = HttpMethod::Get;
                    with_body = false;
                }
                // Leaving this round destroys `open`, which closes the redirecting request without
                // reading its body.
                continue;
            }
            return deliver(*open, hop, std::move(result), handler);
        }
    }

  private:
    // What one request in the chain needs. The limits are kept beside the deadlines because error
    // texts name the configured limit, not the time spent.
    struct Hop {
        const std::string& url;
        HttpMethod method;
        bool with_body;
        Clock::time_point deadline;
        Clock::time_point connect_deadline;
        std::optional<milliseconds> limit;
        milliseconds connect_limit;
    };

    static HttpResult timed_out(const Hop& hop, bool connecting, std::optional<ResponseHead> head = {}) {
        HttpResult result;
        result.head = std::move(head);
        // A connect step can also end because the overall deadline came first. With 2000 ms
        // overall and 5000 ms to connect, the text reads "the request timed out after 2000 ms",
        // not "connecting".
        const bool overall = Clock::now() >= hop.deadline || !connecting;
        const auto ms = overall && hop.limit ? hop.limit->count() : hop.connect_limit.count();
        result.error =
            HttpError{HttpErrorKind::Timeout, std::string(overall ? "the request" : "connecting") +
                                                  " timed out after " + std::to_string(ms) + " ms"};
        return result;
    }

    // Sends one request and waits for its head; the request stays open for its body. None with
    // `result` holding the error when it fails; otherwise `result.head` holds the head.
    std::unique_ptr<OpenRequest> open_request(const HttpRequest& request, const Hop& hop,
                                              HttpResult& result) const {
        auto target = crack(hop.url);
        if (!target) {
            result = failed(HttpErrorKind::Other, "the address is not a valid http or https address");
            return nullptr;
        }
        // A proxy would take a loopback name to mean its own machine, so these requests go direct.
        const bool loopback = is_loopback_host(windows::utf8_from_wide(target->host));
        InternetHandle session(open_session(loopback ? WINHTTP_ACCESS_TYPE_NO_PROXY : kUsersProxy));
        // Windows before 8.1 knows no automatic proxy: there only the machine-wide setting is read.
        if (!session && !loopback && GetLastError() == ERROR_INVALID_PARAMETER)
            session.reset(open_session(WINHTTP_ACCESS_TYPE_DEFAULT_PROXY));
        if (!session) {
            result = failed(HttpErrorKind::Other,
                            "could not set up the HTTP transfer: " + windows::last_error_text());
            return nullptr;
        }
        // Completions drive the steps. Handle notifications include the closing one that frees the
        // Exchange, and secure failures bring the certificate flags. The callback is set before
        // the connection and request are opened, as they inherit it from the session at that time.
        const DWORD notifications = WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES |
                                    WINHTTP_CALLBACK_FLAG_SECURE_FAILURE;
        if (WinHttpSetStatusCallback(session.get(), &Exchange::on_status, notifications, 0) ==
            WINHTTP_INVALID_STATUS_CALLBACK) {
            result = failed(HttpErrorKind::Other,
                            "could not set up the HTTP transfer: " + windows::last_error_text());
            return nullptr;
        }
        // WinHTTP's own limits apply per step; they only make sure a step ends soon after our
        // own deadline, which is what ends the request.
        const int step_limit = hop.limit ? static_cast<int>(std::max<long long>(1, hop.limit->count())) : 0;
        const int connect_ms = static_cast<int>(std::max<long long>(1, hop.connect_limit.count()));
        // The four values are for resolving, connecting, sending and receiving, in that order.
        WinHttpSetTimeouts(session.get(), connect_ms, connect_ms, step_limit, step_limit);

        // Nothing goes over the network yet; this only records host and port. The connection is
        // made when the request is sent.
        InternetHandle connection(WinHttpConnect(session.get(), target->host.c_str(), target->port, 0));
        if (!connection) {
            result = failed(HttpErrorKind::Other,
                            "could not set up the HTTP transfer: " + windows::last_error_text());
            return nullptr;
        }
        HINTERNET handle = WinHttpOpenRequest(connection.get(), verb_of(hop.method), target->path.c_str(),
                                              nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                              target->secure ? WINHTTP_FLAG_SECURE : 0);
        if (handle == nullptr) {
            result = failed(HttpErrorKind::Other,
                            "could not set up the HTTP transfer: " + windows::last_error_text());
            return nullptr;
        }
        auto exchange = std::make_shared<Exchange>();
        DWORD_PTR context = exchange->context();
        // Has to succeed before an OpenRequest takes the handle, because its destructor counts on
        // the closing notification finding the Exchange.
        if (!WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
            // No OpenRequest owns the handle yet, so it is closed by hand. With no context set its
            // notifications are ignored, and the Exchange is freed on return.
            WinHttpCloseHandle(handle);
            result = failed(HttpErrorKind::Other,
                            "could not set up the HTTP transfer: " + windows::last_error_text());
            return nullptr;
        }
        // From here on, each early return destroys `open`, which closes the request and takes care
        // of the Exchange.
        auto open =
            std::make_unique<OpenRequest>(std::move(session), std::move(connection), handle, exchange);

        // Redirects are followed here, where their number and their scheme are checked.
        DWORD disabled = WINHTTP_DISABLE_REDIRECTS;
        WinHttpSetOption(handle, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
        for (const auto& h : request.headers) {
            std::wstring line = windows::wide_from_utf8(h.name + ": " + h.value);
            // Adding with replacing overrides a header of the same name, so when `request.headers`
            // repeats a name the last value is sent.
            if (!WinHttpAddRequestHeaders(handle, line.c_str(), static_cast<DWORD>(line.size()),
                                          WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
                result = failed(HttpErrorKind::Other,
                                "could not set up the HTTP transfer: " + windows::last_error_text());
                return nullptr;
            }
        }

        // Connecting, the TLS handshake and sending the request: under the connect limit too.
        const std::string& body = request.body;
        const DWORD body_size = hop.with_body ? static_cast<DWORD>(body.size()) : 0;
        exchange->expect_step();
        if (!WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                body_size ? const_cast<char*>(body.data()) : WINHTTP_NO_REQUEST_DATA,
                                body_size, body_size, context)) {
            // The call failed outright, so there is no completion to wait for and the reason is in
            // GetLastError().
            result = failed_step(GetLastError(), *exchange);
            return nullptr;
        }
        if (!exchange->await_step(hop.connect_deadline)) {
            result = timed_out(hop, true);
            return nullptr;
        }
        if (DWORD error = exchange->step_error()) {
            result = failed_step(error, *exchange);
            return nullptr;
        }

        // A second step on the same Exchange. It ends when the headers are available, which
        // read_head() needs, and is measured against the overall deadline since connecting is
        // over.
        exchange->expect_step();
        if (!WinHttpReceiveResponse(handle, nullptr)) {
            result = failed_step(GetLastError(), *exchange);
            return nullptr;
        }
        if (!exchange->await_step(hop.deadline)) {
            result = timed_out(hop, false);
            return nullptr;
        }
        if (DWORD error = exchange->step_error()) {
            result = failed_step(error, *exchange);
            return nullptr;
        }
        result.head = read_head(handle, hop.url);
        return open;
    }

    static HttpResult failed_step(DWORD error, Exchange& exchange) {
        HttpResult result;
        result.error = error_of(error, exchange.secure_flags());
        return result;
    }

    static ResponseHead read_head(HINTERNET handle, const std::string& url) {
        DWORD size = 0;
        // Expected to fail: with no buffer, WinHTTP only stores the needed size, in bytes.
        WinHttpQueryHeaders(handle, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                            &size, WINHTTP_NO_HEADER_INDEX);
        // Bytes become wide characters, plus one to spare: 200 bytes give 101 characters. If the
        // size stayed 0, the second query fails on the tiny buffer and the status fallback below
        // takes over.
        std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(raw.size() * sizeof(wchar_t));
        ResponseHead head;
        if (WinHttpQueryHeaders(handle, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                                raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
            // On success `size` no longer counts the terminating zero, so this trims the text to
            // the headers alone.
            raw.resize(size / sizeof(wchar_t));
            head = parse_response_head(windows::utf8_from_wide(raw));
        }
        // Zero means the raw headers could not be fetched or parsed. WinHTTP's own reading of the
        // status is used then, with the other head fields left at their defaults.
        if (head.status == 0) {
            DWORD status = 0;
            DWORD status_size = sizeof status;
            WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size, WINHTTP_NO_HEADER_INDEX);
            head.status = static_cast<int>(status);
        }
        // The address of this hop, so after redirects the caller sees where the answer really came
        // from.
        head.url = url;
        return head;
    }

    // Hands the head to the receiver and reads the body into it.
    static HttpResult deliver(OpenRequest& open, const Hop& hop, HttpResult result,
                              const ResponseHandler& handler) {
        const ResponseHead& head = *result.head;
        // Stopping at the head is a normal end and sets no error, unlike a refusal from `on_chunk`
        // further down.
        if (handler.on_head && !handler.on_head(head)) return result;
        // A HEAD answer may announce a length but has no body, so it would fail the length check
        // at the end.
        if (hop.method == HttpMethod::Head) return result;

        Exchange& exchange = open.exchange();
        std::uint64_t received = 0;
        for (;;) {
            exchange.expect_step();
            // The byte count pointer must be null on an asynchronous handle; the count comes with
            // the read's notification instead.
            if (!WinHttpReadData(open.handle(), exchange.buffer(), kReadSize, nullptr)) {
                result.error = error_of(GetLastError(), 0);
                return result;
            }
            // The head was already received, so it goes along with the timeout error. `head`
            // refers to the moved value and is not used again.
            if (!exchange.await_step(hop.deadline)) return timed_out(hop, false, std::move(result.head));
            if (DWORD error = exchange.step_error()) {
                result.error = error_of(error, exchange.secure_flags());
                return result;
            }
            const DWORD count = exchange.bytes_read();
            if (count == 0) break;
            received += count;
            // The view is valid only during the call, since the next read overwrites the buffer. A
            // handler that needs the data later has to copy it.
            if (handler.on_chunk && !handler.on_chunk(std::string_view(exchange.buffer(), count))) {
                result.error =
                    HttpError{HttpErrorKind::Other, "the transfer was ended while reading the body"};
                return result;
            }
        }
        const auto announced = head.content_length();
        // A connection cut short can look like a normal end of the body, so the bytes are counted:
        // 600 received of 1000 announced is an error. 204 and 304 never have a body, whatever
        // length they announce.
        if (announced && received < *announced && head.status != 204 && head.status != 304)
            result.error =
                HttpError{HttpErrorKind::Other, "the connection closed before the whole body arrived"};
        return result;
    }

    ClientOptions options_;
};

class WinHttpClientFactory final : public HttpClientFactory {
  public:
    explicit WinHttpClientFactory(std::string extra_ca_file) : extra_ca_file_(std::move(extra_ca_file)) {}

    Result<std::shared_ptr<const HttpClient>> create(const ClientOptions& options) const override {
        // Only tests that the file can be read and drops its content, so a wrong path fails when
        // the client is created and not at the first request.
        if (!extra_ca_file_.empty() && !read_whole_file(path_from_utf8(extra_ca_file_)))
            return Failure{"could not read the CA file " + extra_ca_file_};
        return std::shared_ptr<const HttpClient>(std::make_shared<WinHttpClient>(options));
    }

  private:
    std::string extra_ca_file_;
};

}  // namespace

std::shared_ptr<const HttpClientFactory> make_winhttp_client_factory(std::string extra_ca_file) {
    return std::make_shared<WinHttpClientFactory>(std::move(extra_ca_file));
}

}  // namespace velmarinx
