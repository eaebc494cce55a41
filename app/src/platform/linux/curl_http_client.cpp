/*
 * Sends HTTP requests through libcurl and streams each answer to the caller's handler. The factory
 * sets libcurl up, reads any extra CA file and builds a client that holds only fixed options and
 * certificates. Each send configures a handle of its own, then blocks while libcurl calls back
 * into a Transfer, which sorts interim heads from the final one and passes on head and body.
 * Afterwards send rethrows what a handler threw, or turns libcurl's code and the Transfer's flags
 * into a result.
 */
#include "platform/linux/curl_http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>

#include "support/http_header_check.hpp"
#include "support/http_response_head.hpp"
#include "support/loopback_host.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

using std::chrono::milliseconds;

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// libcurl's global state is set up once per process, before the first handle, from whichever
// thread gets there first. It is never torn down: the process ends without static destructors.
CURLcode global_init_once() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    // Later callers get the stored result, so a failed setup is reported again rather than
    // retried.
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return result;
}

// An empty file gives an empty string; none is kept for a file that cannot be opened or read.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) return std::nullopt;
    return text.str();
}

// One part of `url` as libcurl reads it; none when the address does not read.
std::optional<std::string> url_part(const std::string& url, CURLUPart part) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    char* value = nullptr;
    if (curl_url_get(parsed.get(), part, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
    // libcurl allocated the part, so it is copied and then released with curl_free, not delete or
    // free.
    std::string text(value);
    curl_free(value);
    return text;
}

// An address that does not parse counts as not loopback, so its proxy settings stay as they are.
bool goes_to_loopback(const std::string& url) {
    auto host = url_part(url, CURLUPART_HOST);
    return host && is_loopback_host(*host);
}

bool is_https(const std::string& url) {
    auto scheme = url_part(url, CURLUPART_SCHEME);
    return scheme && lower_ascii(*scheme) == "https";
}

// Groups failures by how far the request got: name lookup, connecting and TLS all count as
// Connect. libcurl has a single code for its time limits, so a connect timeout comes out as
// Timeout, not Connect.
HttpErrorKind classify(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return HttpErrorKind::Timeout;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return HttpErrorKind::Connect;
        default:
            return HttpErrorKind::Other;
    }
}

// One request on its way: collects each head libcurl sees, hands the final one and the body to
// the caller's handler, and remembers why the transfer ended when the handler ended it.
class Transfer {
  public:
    // The handler is kept by reference and libcurl holds this object's address, so both must stay
    // in place until the transfer has returned.
    Transfer(CURL* curl, const ResponseHandler& handler, bool follows_redirects)
        : curl_(curl), handler_(handler), follows_redirects_(follows_redirects) {}

    // libcurl takes plain function pointers, so the object travels as `self`. The data has no
    // closing nul; its length is size * count.
    static size_t on_header(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        std::string_view line(data, size * count);
        return transfer->guarded(line.size(), [&] { return transfer->header_line(line); });
    }
    static size_t on_body(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        std::string_view chunk(data, size * count);
        return transfer->guarded(chunk.size(), [&] { return transfer->body_chunk(chunk); });
    }

    const std::optional<ResponseHead>& head() const { return head_; }
    bool stopped_at_head() const { return stopped_at_head_; }
    bool stopped_in_body() const { return stopped_in_body_; }
    void rethrow_if_failed() const {
        if (failure_) std::rethrow_exception(failure_);
    }

  private:
    // A handler that throws must not unwind through libcurl: keep the exception, end the
    // transfer, and throw it again once libcurl has returned.
    template <class F>
    size_t guarded(size_t length, F&& step) {
        try {
            return step();
        } catch (...) {
            // After 16 bytes the answer is 0, after 0 bytes it is 1: either differs from what was
            // handed over, so libcurl stops with a write error.
            failure_ = std::current_exception();
            return abort_answer(length);
        }
    }

    // Any count other than the one libcurl handed over ends the transfer.
    static size_t abort_answer(size_t length) { return length == 0 ? 1 : 0; }

    size_t header_line(std::string_view line) {
        const size_t taken = line.size();
        if (head_) return taken;  // trailers after the body
        if (line.rfind("HTTP/", 0) == 0) {
            // Each status line starts a fresh head. With a 301 followed by a 200, the redirect's
            // location and other headers do not leak into the final head.
            pending_ = ResponseHead{};
            pending_.status = status_of_line(line);
            return taken;
        }
        if (ends_head(line)) return end_of_head() ? taken : abort_answer(taken);
        add_header_line(pending_, line);
        return taken;
    }

    // True to go on. A head is final unless it is informational or a redirect libcurl follows.
    bool end_of_head() {
        // A 100 is passed over, as is a 302 with a location when redirects are followed. A 304, or
        // a 302 without a location, has no next answer to wait for and is delivered.
        const int status = pending_.status;
        if (status < 200) return true;
        if (follows_redirects_ && status / 100 == 3 && status != 304 && pending_.header("location"))
            return true;
        return deliver_head();
    }

    bool deliver_head() {
        // The string belongs to the libcurl handle, so it is copied and not freed. After redirects
        // it is the address that actually answered.
        char* url = nullptr;
        if (curl_easy_getinfo(curl_, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr)
            pending_.url = url;
        // Stored before the handler is asked, so the head is still in the result when the handler
        // stops the transfer here.
        head_ = std::move(pending_);
        if (handler_.on_head && !handler_.on_head(*head_)) {
            stopped_at_head_ = true;
            return false;
        }
        return true;
    }

    size_t body_chunk(std::string_view chunk) {
        // If body bytes come before a head was delivered, what was collected is delivered first,
        // so on_head runs before the first on_chunk.
        if (!head_ && !deliver_head()) return abort_answer(chunk.size());
        if (handler_.on_chunk && !handler_.on_chunk(chunk)) {
            stopped_in_body_ = true;
            return abort_answer(chunk.size());
        }
        return chunk.size();
    }

    CURL* curl_;
    const ResponseHandler& handler_;
    bool follows_redirects_;
    ResponseHead pending_;
    // Set once, with the final head; from then on header lines are taken for trailers and ignored.
    std::optional<ResponseHead> head_;
    bool stopped_at_head_ = false;
    bool stopped_in_body_ = false;
    std::exception_ptr failure_;
};

HttpResult failed(HttpErrorKind kind, std::string text) {
    HttpResult result;
    result.error = HttpError{kind, std::move(text)};
    return result;
}

class CurlHttpClient final : public HttpClient {
  public:
    CurlHttpClient(ClientOptions options, std::string ca_bundle)
        : options_(std::move(options)), ca_bundle_(std::move(ca_bundle)) {}

    // Blocks until the transfer ends. Since the handle is new each time, no connection or cookie
    // carries over from one call to the next.
    HttpResult send(const HttpRequest& request, const ResponseHandler& handler) const override {
        if (auto refusal = refuse_unsafe_headers(request.headers))
            return failed(HttpErrorKind::Other, *refusal);

        EasyHandle curl(curl_easy_init());
        if (!curl) return failed(HttpErrorKind::Other, "could not set up the HTTP transfer");
        CURL* c = curl.get();

        char error_text[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
        // Keeps libcurl from using signals for its timeouts, which would disturb a program with
        // several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        // What was asked over https is never answered over plain http: a redirect there fails.
        const bool secure = is_https(request.url);
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        // Without this, a proxy's "200" reply to CONNECT would reach on_header and be delivered as
        // the final head.
        curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

        const auto& redirects = options_.redirects;
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, redirects.follow ? 1L : 0L);
        // libcurl reads -1 as no limit at all, so negative limits become 0, which fails at the
        // first redirect.
        if (redirects.follow) curl_easy_setopt(c, CURLOPT_MAXREDIRS, std::max(0L, redirects.limit));

        // The request's own timeout outranks the client's. libcurl takes 0 as no limit, so a
        // timeout of 0 becomes 1 ms and still expires.
        if (auto limit = request.timeout ? request.timeout : options_.timeout)
            curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                             static_cast<long>(std::max<milliseconds::rep>(1, limit->count())));
        // Here 0 would bring back libcurl's default connect limit, hence the same minimum of 1 ms.
        if (options_.connect_timeout)
            curl_easy_setopt(
                c, CURLOPT_CONNECTTIMEOUT_MS,
                static_cast<long>(std::max<milliseconds::rep>(1, options_.connect_timeout->count())));

        // An empty proxy string switches off even a proxy named in the environment, which could
        // not reach this machine's own loopback address. Only the first address decides.
        if (goes_to_loopback(request.url)) curl_easy_setopt(c, CURLOPT_PROXY, "");

        if (!ca_bundle_.empty()) {
            // libcurl copies the small blob struct but not the certificates it points at; those
            // live in ca_bundle_, which outlasts the transfer.
            curl_blob blob{const_cast<char*>(ca_bundle_.data()), ca_bundle_.size(), CURL_BLOB_NOCOPY};
            curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
        }

        HeaderList headers;
        auto add_header = [&headers](const std::string& line) {
            curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
            // A failed append leaves the old list intact and still owned. On success the grown
            // list contains the old one, so ownership is released first; a plain reset would free
            // the nodes just extended.
            if (grown == nullptr) return false;
            (void)headers.release();
            headers.reset(grown);
            return true;
        };
        for (const auto& h : request.headers) {
            // libcurl takes "Name:" as an order to drop that header; "Name;" is its form for
            // sending one with an empty value.
            if (!add_header(h.value.empty() ? h.name + ";" : h.name + ": " + h.value))
                return failed(HttpErrorKind::Other, "could not set up the HTTP transfer");
        }

        switch (request.method) {
            case HttpMethod::Get:
                curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
                break;
            case HttpMethod::Head:
                curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
                break;
            case HttpMethod::Post:
                curl_easy_setopt(c, CURLOPT_POST, 1L);
                // The explicit size lets a body contain nul bytes or be empty. The body is not
                // copied, so the request must stay unchanged until the transfer returns.
                curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(request.body.size()));
                curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
                // The body goes out at once rather than after a "100 Continue" round trip.
                if (!add_header("Expect:"))
                    return failed(HttpErrorKind::Other, "could not set up the HTTP transfer");
                break;
        }
        // Set after the switch, because a POST adds a line of its own to the list.
        if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

        Transfer transfer(c, handler, redirects.follow);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

        const CURLcode code = curl_easy_perform(c);
        // Comes before any result is built, so the handler's exception reaches the caller instead
        // of a write error.
        transfer.rethrow_if_failed();

        HttpResult result;
        result.head = transfer.head();
        // A handler that stops at the head has what it wanted, so the write error this causes
        // counts as success. Stopping in the body is an error, though the head stays in the
        // result.
        if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.stopped_at_head())) {
            if (!result.head) {
                // A response without a readable head (no status line libcurl showed us).
                long status = 0;
                curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
                result.head = ResponseHead{static_cast<int>(status), {}, request.url};
            }
            return result;
        }
        if (transfer.stopped_in_body()) {
            result.error = HttpError{HttpErrorKind::Other, "the transfer was ended while reading the body"};
            return result;
        }
        // The first address is https, so only a redirect can lead to a protocol refused here;
        // libcurl would call it "not supported or disabled".
        if (secure && code == CURLE_UNSUPPORTED_PROTOCOL) {
            result.error = HttpError{HttpErrorKind::Other, "refused a redirect away from https"};
            return result;
        }
        // The buffer began zeroed, so an empty one means libcurl left no detail and its general
        // text for the code is used.
        result.error =
            HttpError{classify(code), error_text[0] != '\0' ? error_text : curl_easy_strerror(code)};
        return result;
    }

  private:
    ClientOptions options_;
    std::string ca_bundle_;  // empty: libcurl's own system store
};

class CurlHttpClientFactory final : public HttpClientFactory {
  public:
    explicit CurlHttpClientFactory(std::string extra_ca_file) : extra_ca_file_(std::move(extra_ca_file)) {}

    Result<std::shared_ptr<const HttpClient>> create(const ClientOptions& options) const override {
        if (CURLcode code = global_init_once(); code != CURLE_OK)
            return Failure{std::string("could not initialise libcurl: ") + curl_easy_strerror(code)};
        std::string bundle;
        if (!extra_ca_file_.empty()) {
            auto extra = read_file(extra_ca_file_);
            if (!extra) return Failure{"could not read the CA file " + extra_ca_file_};
            // The line break keeps the last line of one certificate file from running into the
            // first line of the next.
            bundle = system_bundle() + "\n" + *extra;
        }
        return std::shared_ptr<const HttpClient>(
            std::make_shared<CurlHttpClient>(options, std::move(bundle)));
    }

  private:
    // The certificates libcurl trusts by default, so an extra CA adds to them instead of
    // replacing them.
    static std::string system_bundle() {
        EasyHandle probe(curl_easy_init());
        // The path belongs to libcurl and is not freed. The probe handle sets no CA file, so it
        // reports the built-in default.
        char* path = nullptr;
        if (!probe || curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &path) != CURLE_OK || path == nullptr)
            return {};
        return read_file(path).value_or(std::string());
    }

    std::string extra_ca_file_;
};

}  // namespace

// Nothing is read yet: an unreadable CA file shows up as a Failure from each create call.
std::shared_ptr<const HttpClientFactory> make_curl_http_client_factory(std::string extra_ca_file) {
    return std::make_shared<CurlHttpClientFactory>(std::move(extra_ca_file));
}

}  // namespace velmarinx
