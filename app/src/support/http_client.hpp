#pragma once

// The program's HTTP(S) client.
//
// A client is made by an HttpClientFactory with ClientOptions (time limits, redirect policy) and
// may be shared: any number of threads may send requests through one client at the same time.
// Each request runs to its end on the calling thread.
//
//   auto made = factory.create(ClientOptions().with_timeout(5s).with_redirects(RedirectPolicy::limited(3)));
//   if (!made) return fail(made.error());
//   HttpResult head = fetch_head(*made.value(), HttpRequest::head(url));
//   if (!head.ok()) ... head.error->kind, head.error->text
//   head.head->status, head.head->status_text(), head.head->header("content-type")
//
// Streaming: send() with a ResponseHandler gets the final response head once, then the body in
// chunks; either callback may end the transfer early. fetch_head() and fetch_whole() are the two
// common shapes built on it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.hpp"

namespace velmarinx {

enum class HttpMethod { Get, Head, Post };

// How a failed request failed. Timeout wins over Connect: a connect that ran out of time is a
// time-out.
enum class HttpErrorKind {
    Timeout,  // a time limit of the client or the request ran out (connect, head or body)
    Connect,  // the server could not be reached: name resolution, refused connection, TLS handshake
    Other,    // everything else: too many redirects, a malformed address, a broken transfer, ...
};

struct HttpError {
    HttpErrorKind kind = HttpErrorKind::Other;
    std::string text;  // a one-line English description, shown to users inside our own messages
};

// Whether and how far redirects are followed. A response to a redirect that is not followed is
// answered as it is; going past the limit fails the request (HttpErrorKind::Other), and so does a
// redirect of an https request to any other scheme: what was asked over https is never answered
// over plain http.
struct RedirectPolicy {
    bool follow = true;
    long limit = 10;

    static RedirectPolicy none() { return {false, 0}; }
    static RedirectPolicy limited(long max_redirects) { return {true, max_redirects}; }
};

// Settings shared by every request of one client. Without a timeout a request may take as long as
// it takes; without a connect_timeout connecting gives up after libcurl's own 300 seconds.
struct ClientOptions {
    // The whole request: connecting, every redirect, the head and the body.
    std::optional<std::chrono::milliseconds> timeout;
    // Connecting alone (name resolution, TCP and TLS handshakes).
    std::optional<std::chrono::milliseconds> connect_timeout;
    RedirectPolicy redirects;

    // Chained setters, e.g. ClientOptions().with_timeout(5s).with_redirects(RedirectPolicy::limited(3)).
    ClientOptions& with_timeout(std::chrono::milliseconds limit) {
        timeout = limit;
        return *this;
    }
    ClientOptions& with_connect_timeout(std::chrono::milliseconds limit) {
        connect_timeout = limit;
        return *this;
    }
    ClientOptions& with_redirects(RedirectPolicy policy) {
        redirects = policy;
        return *this;
    }
};

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    // Sent as given. A name or value holding CR, LF or NUL fails the request before anything is
    // sent.
    std::vector<HttpHeader> headers;
    std::string body;  // POST only
    // Replaces the client's overall limit for this request.
    std::optional<std::chrono::milliseconds> timeout;

    static HttpRequest get(std::string url) { return make(HttpMethod::Get, std::move(url)); }
    static HttpRequest head(std::string url) { return make(HttpMethod::Head, std::move(url)); }
    static HttpRequest post(std::string url, std::string body) {
        HttpRequest request = make(HttpMethod::Post, std::move(url));
        request.body = std::move(body);
        return request;
    }
    HttpRequest& with_header(std::string name, std::string value) {
        headers.push_back({std::move(name), std::move(value)});
        return *this;
    }
    HttpRequest& with_timeout(std::chrono::milliseconds limit) {
        timeout = limit;
        return *this;
    }

  private:
    static HttpRequest make(HttpMethod method, std::string url) {
        HttpRequest request;
        request.method = method;
        request.url = std::move(url);
        return request;
    }
};

// The final response's status line and headers (after redirects).
struct ResponseHead {
    int status = 0;
    std::vector<HttpHeader> headers;  // in arrival order, names as sent
    std::string url;                  // the address that answered, after redirects

    // The first header of that name, compared without regard to ASCII case.
    std::optional<std::string> header(std::string_view name) const;
    // Content-Length when the server announced a valid one.
    std::optional<std::uint64_t> content_length() const;
    // "404 Not Found"; "599 <unknown status code>" for a code with no standard reason phrase.
    std::string status_text() const;
};

// Receives one response as it arrives. Both callbacks run on the sending thread.
struct ResponseHandler {
    // Once, when the final head has arrived. Return false to end the transfer there; the request
    // then succeeds without its body.
    std::function<bool(const ResponseHead&)> on_head;
    // For each piece of the body, in order. Return false to end the transfer; the request then
    // fails with HttpErrorKind::Other.
    std::function<bool(std::string_view)> on_chunk;
};

// What became of a request: the head when it arrived (also when the body failed afterwards) and
// the error when it failed.
struct HttpResult {
    std::optional<ResponseHead> head;
    std::optional<HttpError> error;

    bool ok() const { return !error.has_value(); }
};

struct WholeResponse {
    HttpResult result;
    std::string body;  // what arrived of the body, whole when result.ok() and not cut
    bool cut = false;  // the body went on past what was kept (fetch_at_most)
};

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // Sends the request and feeds the handler until the transfer ends; blocks the calling thread.
    virtual HttpResult send(const HttpRequest& request, const ResponseHandler& handler) const = 0;
};

// Sends the request and returns as soon as the final head has arrived; the body is not read.
HttpResult fetch_head(const HttpClient& client, const HttpRequest& request);

// Sends the request and reads the whole body.
WholeResponse fetch_whole(const HttpClient& client, const HttpRequest& request);

// Sends the request and reads the body, keeping at most `max_body_bytes` of it: once more arrives,
// the transfer is ended there and the request still succeeds, with `cut` set. A server that
// answers without end costs neither the memory nor the rest of the time limit.
WholeResponse fetch_at_most(const HttpClient& client, const HttpRequest& request, std::size_t max_body_bytes);

// Makes clients. Production uses the libcurl one; tests use it with a test CA, or a fake.
class HttpClientFactory {
  public:
    virtual ~HttpClientFactory() = default;
    // A client, or the reason it could not be made.
    virtual Result<std::shared_ptr<const HttpClient>> create(const ClientOptions& options) const = 0;
};

// The standard reason phrase of a status code, or none.
std::optional<std::string_view> reason_phrase(int status);

// "404 Not Found", or the code and "<unknown status code>".
std::string status_text(int status);

}  // namespace velmarinx
