// The HTTP client contract, run against the client of the OS layer this build is for: libcurl's
// on Linux, WinHTTP's on Windows (under Wine).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/http_client.hpp"
#include "testing/fixture_server.hpp"
#include "testing/http_client_under_test.hpp"
#include "testing/loopback_socket.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;
using testing::closed_port;
using testing::FixtureServer;
using testing::LoopbackSocket;

// The limit of requests whose head stalls; a body stalls under kBodyStallLimit, which leaves a
// loaded machine time to send the head; everything else gets kAnswerLimit.
constexpr auto kStallLimit = 700ms;
constexpr auto kBodyStallLimit = 5s;
constexpr auto kAnswerLimit = 30s;

// The server starts on first use and is shared by the tests of this process, so its request log
// grows from test to test. Tests that look at the log therefore take the last entry or compare
// counts instead of expecting an empty list.
FixtureServer& http_fixture() {
    static FixtureServer instance;
    return instance;
}

// A client that trusts the fixture server's test CA (on Windows through the user's root store,
// where the server put it).
std::shared_ptr<const HttpClient> make_client(ClientOptions options) {
    auto made = testing::client_factory(http_fixture().ca_file())->create(options);
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded with
    // EXPECT. The error text is read only when the check fails, which matters because a successful
    // result holds no error.
    EXPECT_TRUE(made) << made.error();
    return made.value_or(nullptr);
}

// An https address on 127.0.0.1 under the name the fixture server's addresses use.
std::string loopback_https_url(int port) {
    return "https://" + FixtureServer::https_host() + ":" + std::to_string(port) + "/";
}

// The expected status and error are independent. A finished exchange has only a status, a refused
// one only an error, and a body that stalls after the head has both: status 200 together with
// Timeout.
struct ExchangeCase {
    std::string label;
    // Also picks the time limit: the test body compares it with the two stalling routes.
    std::string path;
    // An empty initializer in the table means the default policy, whose limit is pinned by the
    // case with eleven redirects.
    RedirectPolicy redirects;
    // Expected:
    std::optional<int> status;  // none: no head arrived
    std::string status_text;
    std::optional<HttpErrorKind> error;
    // Compared only when no error is expected, so the empty text in the error cases makes no claim
    // about partial data.
    std::string body;
};

class HttpExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(HttpExchange, AnswersHeadBodyOrClassifiedError) {
    const auto& c = GetParam();
    const auto limit = c.path == "/stall-head"   ? kStallLimit
                       : c.path == "/stall-body" ? kBodyStallLimit
                                                 : kAnswerLimit;
    auto client = make_client(ClientOptions().with_timeout(limit).with_redirects(c.redirects));
    WholeResponse whole = fetch_whole(*client, HttpRequest::get(http_fixture().https_url(c.path)));

    // Compares presence before value, and stops the test on a mismatch, because the lines below
    // dereference the optional head. The error text is printed to explain a head that never came.
    ASSERT_EQ(whole.result.head.has_value(), c.status.has_value())
        << (whole.result.error ? whole.result.error->text : "");
    if (c.status) {
        EXPECT_EQ(whole.result.head->status, *c.status);
        EXPECT_EQ(whole.result.head->status_text(), c.status_text);
    }
    // The same guard for the error: an unexpected error and a missing expected one both end the
    // test here, before the error is dereferenced.
    ASSERT_EQ(whole.result.error.has_value(), c.error.has_value())
        << (whole.result.error ? whole.result.error->text : "");
    if (c.error) {
        EXPECT_EQ(whole.result.error->kind, *c.error) << whole.result.error->text;
        EXPECT_FALSE(whole.result.error->text.empty());
    } else {
        EXPECT_EQ(whole.body, c.body);
    }
}

// /redirect/N takes N hops to reach its answer. With a limit of 3, /redirect/3 just fits and gives
// 200, while /redirect/4 needs one hop more and ends as Other with no head, even though redirect
// responses did arrive. With redirects off, the 302 itself is the answer and not an error.
INSTANTIATE_TEST_SUITE_P(
    Routes, HttpExchange,
    ::testing::Values(
        ExchangeCase{"ok", "/status/200", {}, 200, "200 OK", {}, "status 200\n"},
        ExchangeCase{"not_found", "/status/404", {}, 404, "404 Not Found", {}, "status 404\n"},
        ExchangeCase{
            "method_not_allowed", "/status/405", {}, 405, "405 Method Not Allowed", {}, "status 405\n"},
        ExchangeCase{"server_error", "/status/500", {}, 500, "500 Internal Server Error", {}, "status 500\n"},
        ExchangeCase{"unknown_code", "/status/599", {}, 599, "599 <unknown status code>", {}, "status 599\n"},
        ExchangeCase{"redirects_up_to_the_limit",
                     "/redirect/3",
                     RedirectPolicy::limited(3),
                     200,
                     "200 OK",
                     {},
                     "ok\n"},
        ExchangeCase{"redirects_past_the_limit",
                     "/redirect/4",
                     RedirectPolicy::limited(3),
                     {},
                     "",
                     HttpErrorKind::Other,
                     ""},
        ExchangeCase{"default_limit_is_ten", "/redirect/11", {}, {}, "", HttpErrorKind::Other, ""},
        ExchangeCase{
            "redirect_not_followed", "/redirect/1", RedirectPolicy::none(), 302, "302 Found", {}, ""},
        // An https request is never answered over plain http, whatever its redirects say.
        ExchangeCase{
            "redirect_to_plain_http_refused", "/to-http/status/200", {}, {}, "", HttpErrorKind::Other, ""},
        ExchangeCase{"head_stalls", "/stall-head", {}, {}, "", HttpErrorKind::Timeout, ""},
        ExchangeCase{
            "body_stalls_after_the_head", "/stall-body", {}, 200, "200 OK", HttpErrorKind::Timeout, ""}),
    testing::ParamLabel());

TEST(HttpClient, FollowedRedirectsReportTheAddressThatAnswered) {
    auto client = make_client(ClientOptions());
    HttpResult result = fetch_head(*client, HttpRequest::get(http_fixture().https_url("/redirect/2")));
    ASSERT_TRUE(result.ok()) << result.error->text;
    // Two hops lead from /redirect/2 to /redirect/0. The head must carry the last address, not the
    // one that was requested.
    EXPECT_EQ(result.head->url, http_fixture().https_url("/redirect/0"));
}

TEST(HttpClient, FetchHeadReturnsOnceTheHeadArrivedWithoutWaitingForTheBody) {
    // No time limit at all: a client that waited for the stalled body would hang here.
    auto client = make_client(ClientOptions());
    HttpResult result = fetch_head(*client, HttpRequest::get(http_fixture().https_url("/stall-body")));
    ASSERT_TRUE(result.ok()) << result.error->text;
    EXPECT_EQ(result.head->status, 200);
    // The length comes from the header alone, as the body has not arrived. It tells a caller how
    // much to expect before reading anything.
    EXPECT_EQ(result.head->content_length(), 1000u);
    // HTTP header names ignore case, so a lookup in capitals has to find the header however it was
    // sent.
    EXPECT_EQ(result.head->header("CONTENT-TYPE"), "application/json");
}

TEST(HttpClient, RequestLimitReplacesTheClientLimitAndEndsTheWaitOnTime) {
    auto client = make_client(ClientOptions());
    const auto started = std::chrono::steady_clock::now();
    // The client is made without a limit, so the 700 ms can only come from the request. Plain http
    // keeps the TLS handshake out of the measured wait.
    HttpResult result = fetch_head(
        *client, HttpRequest::get(http_fixture().http_url("/stall-head")).with_timeout(kStallLimit));
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->kind, HttpErrorKind::Timeout);
    // The server stalls for a minute; only our own timer can have ended the wait this early.
    EXPECT_LT(waited, 20s);
}

TEST(HttpClient, ConnectLimitCoversTheTlsHandshake) {
    // A listener that never accepts: the system completes the TCP handshake, the TLS one never
    // comes. With no overall limit only the connect limit can end the wait.
    LoopbackSocket listener;
    // Listening without accepting is enough: the connection waits in the system's queue, and no
    // code here ever answers the client's first TLS message.
    listener.listen();

    auto client = make_client(ClientOptions().with_connect_timeout(kStallLimit));
    HttpResult result = fetch_head(*client, HttpRequest::get(loopback_https_url(listener.port())));
    ASSERT_FALSE(result.ok());
    // The kind is Timeout although the failure happens while connecting. Connect is kept for
    // connections that are refused or fail verification, so callers can tell a slow peer from
    // those.
    EXPECT_EQ(result.error->kind, HttpErrorKind::Timeout) << result.error->text;
}

TEST(HttpClient, ClosedPortIsAConnectError) {
    auto client = make_client(ClientOptions().with_timeout(kAnswerLimit));
    // Nothing listens on this port, so the attempt fails by itself. The generous overall limit
    // keeps a timeout from being reported in place of the connect error.
    HttpResult result = fetch_head(*client, HttpRequest::get(loopback_https_url(closed_port())));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->kind, HttpErrorKind::Connect) << result.error->text;
    EXPECT_FALSE(result.head.has_value());
}

TEST(HttpClient, CertificateOfAnUntrustedAuthorityIsRefusedBeforeAnythingIsSent) {
    // A separate server with its own empty log, so the check at the end can demand no requests at
    // all. The client still gets the shared fixture's CA from make_client, which does not vouch
    // for this server.
    FixtureServer untrusted(Json::object(), 60, {}, /*trusted=*/false);
    auto client = make_client(ClientOptions().with_timeout(kAnswerLimit));
    // The credential makes the order matter: verification has to finish before the request is
    // written, or the header would already have reached the wrong server.
    HttpResult result = fetch_head(
        *client,
        HttpRequest::get(untrusted.https_url("/echo")).with_header("Authorization", "Bearer secret"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->kind, HttpErrorKind::Connect) << result.error->text;
    // The error alone would not prove this, since a client could send first and complain
    // afterwards. The server's own log shows that no request arrived.
    EXPECT_TRUE(untrusted.requests().empty());
}

TEST(HttpClient, UnreadableCaFileFailsToMakeAClient) {
    const std::string missing = testing::missing_ca_file();
    // Calls the factory directly because make_client would record the expected failure as a test
    // failure. The error must appear when the client is made, not at the first request.
    auto made = testing::client_factory(missing)->create(ClientOptions());
    ASSERT_FALSE(made);
    // The whole message is compared, path included, so rewording it in the client breaks this
    // test.
    EXPECT_EQ(made.error(), "could not read the CA file " + missing);
}

TEST(HttpClient, OnlyWellFormedHttpAndHttpsAddressesAreSpoken) {
    auto client = make_client(ClientOptions());
    // One address has a valid scheme but no host, and the others use schemes outside HTTP. libcurl
    // can speak file and ftp by itself, so a client built on it has to restrict the protocols
    // explicitly.
    for (const std::string& url :
         {std::string("https://"), testing::readable_file_url(), std::string("ftp://localhost/")}) {
        HttpResult result = fetch_head(*client, HttpRequest::get(url));
        ASSERT_FALSE(result.ok()) << url;
        EXPECT_EQ(result.error->kind, HttpErrorKind::Other) << url;
    }
}

TEST(HttpClient, HeadRequestAnnouncesTheLengthAndSendsTheMethod) {
    auto client = make_client(ClientOptions());
    // fetch_whole is used although no body follows. A client that took the announced length as a
    // promise of data would wait for bytes that never come.
    HttpResult result =
        fetch_whole(*client, HttpRequest::head(http_fixture().http_url("/status/200"))).result;
    ASSERT_TRUE(result.ok()) << result.error->text;
    // The body a GET would receive is "status 200\n": 6 letters, a space, 3 digits and a line feed
    // make 11 bytes.
    EXPECT_EQ(result.head->content_length(), 11u);
    // The log is shared, so the newest entry is the one this test caused. That holds only while no
    // other request runs at the same time.
    EXPECT_EQ(http_fixture().requests().back()["method"], "HEAD");
}

TEST(HttpClient, PostSendsItsBodyAndHeadersAsGiven) {
    auto client = make_client(ClientOptions());
    WholeResponse whole =
        fetch_whole(*client, HttpRequest::post(http_fixture().https_url("/echo"), R"({"model":"m"})")
                                 .with_header("Content-Type", "application/json")
                                 .with_header("Authorization", "Bearer k"));
    ASSERT_TRUE(whole.result.ok()) << whole.result.error->text;
    // The route answers with the request it received, as JSON, so the checks below see what really
    // went over the wire.
    Json echo = Json::parse(whole.body);
    EXPECT_EQ(echo["method"], "POST");
    EXPECT_EQ(echo["body"], R"({"model":"m"})");
    EXPECT_EQ(echo["headers"]["Content-Type"], "application/json");
    EXPECT_EQ(echo["headers"]["Authorization"], "Bearer k");
    // libcurl can add "Expect: 100-continue" to a POST on its own and then hold the body back for
    // an interim reply. The client must send no such header.
    EXPECT_FALSE(echo["headers"].contains("Expect"));
}

TEST(HttpClient, HeaderWithLineBreakIsRefusedBeforeAnythingIsSent) {
    auto client = make_client(ClientOptions());
    // Earlier tests have already filled the shared log, so "nothing was sent" is shown by an
    // unchanged count.
    const auto before = http_fixture().requests().size();
    // Covers a CR LF in a value, a NUL in a value and a line feed in a name. The explicit length 3
    // keeps the NUL and the "b"; without it the string would end at "a" and the case would test a
    // valid header.
    for (const auto& header : {HttpHeader{"Authorization", "Bearer k\r\nX-Injected: 1"},
                               HttpHeader{"X-A", std::string("a\0b", 3)}, HttpHeader{"X\nB", "v"}}) {
        HttpResult result = fetch_head(
            *client,
            HttpRequest::get(http_fixture().https_url("/echo")).with_header(header.name, header.value));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error->kind, HttpErrorKind::Other);
        EXPECT_EQ(result.error->text.find("Bearer"), std::string::npos) << "a value must never be shown";
    }
    EXPECT_EQ(http_fixture().requests().size(), before);
}

TEST(HttpClient, StreamsTheBodyInChunksAndStopsWhenTheReceiverSaysSo) {
    auto client = make_client(ClientOptions());
    std::string streamed;
    // send takes two callbacks, one for the head and one for pieces of the body, and returning
    // true lets the transfer go on. The pieces are joined because their number and sizes are up to
    // the transport; only the total is fixed.
    HttpResult whole = client->send(HttpRequest::get(http_fixture().https_url("/status/200")),
                                    {[](const ResponseHead& head) { return head.status == 200; },
                                     [&](std::string_view chunk) {
                                         streamed.append(chunk);
                                         return true;
                                     }});
    ASSERT_TRUE(whole.ok()) << whole.error->text;
    EXPECT_EQ(streamed, "status 200\n");

    // Here the head is accepted and the first piece of the body is turned down. Stopping this way
    // is reported as an error of kind Other, so a cut-off body cannot be mistaken for a complete
    // one.
    HttpResult stopped =
        client->send(HttpRequest::get(http_fixture().https_url("/status/200")),
                     {[](const ResponseHead&) { return true; }, [](std::string_view) { return false; }});
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error->kind, HttpErrorKind::Other);
    // The head was delivered before the stop and stays in the result beside the error.
    EXPECT_EQ(stopped.head->status, 200);
}

TEST(HttpClient, OneClientServesManyThreadsAtOnce) {
    auto client = make_client(ClientOptions().with_timeout(kAnswerLimit));
    std::vector<std::thread> threads;
    // Sized before the threads start, so the vector never reallocates and each thread writes only
    // its own element. That needs no lock.
    std::vector<int> statuses(8, 0);
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        // i is copied because the loop goes on changing it. The client and the vector are captured
        // by reference, which works because the threads are joined before either goes away.
        threads.emplace_back([&, i] {
            // Each thread asks for a different status, from 200 to 207, so an answer delivered to
            // the wrong thread shows up as a wrong number.
            WholeResponse whole = fetch_whole(
                *client, HttpRequest::get(http_fixture().https_url("/status/" + std::to_string(200 + i))));
            // With no head, -1 is stored. It matches none of the expected codes, so the failure is
            // reported by the main thread's comparison.
            statuses[i] = whole.result.head ? whole.result.head->status : -1;
        });
    }
    // Joining comes before the results are read: it makes the threads' writes visible here, and a
    // std::thread destroyed while still joinable would terminate the program.
    for (auto& t : threads)
        t.join();
    for (std::size_t i = 0; i < statuses.size(); ++i)
        EXPECT_EQ(statuses[i], static_cast<int>(200 + i));
}

}  // namespace
}  // namespace velmarinx
