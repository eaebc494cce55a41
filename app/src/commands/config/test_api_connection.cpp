#include <chrono>

#include "commands/config/api_connection.hpp"
#include "commands/config/config_commands.hpp"
#include "support/redirect_target.hpp"
#include "support/secret_masks.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kRequestLimit = 15s;
// As many as the HTTP client follows by default.
constexpr int kMaxRedirects = 10;

bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

WholeResponse failed_request(HttpErrorKind kind, std::string text) {
    WholeResponse response;
    response.result.error = HttpError{kind, std::move(text)};
    return response;
}

// Sends the request, following redirects here rather than in the client: the Authorization header
// goes only to the origin the user named, never on to another one a redirect points at. The whole
// exchange, every redirect included, keeps within `limit`.
WholeResponse send_within(const CommandContext& context, const HttpClient& client, HttpRequest request,
                          std::chrono::milliseconds limit) {
    const auto deadline = context.clock->steady_now() + limit;
    const auto first_origin = origin_of(request.url);
    for (int redirects = 0;; ++redirects) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - context.clock->steady_now());
        if (left <= 0ms)
            return failed_request(
                HttpErrorKind::Timeout,
                "Operation timed out after " + std::to_string(limit.count()) + " milliseconds");
        request.timeout = left;
        WholeResponse response = fetch_at_most(client, request, kKeptAnswerBytes);
        if (!response.result.ok() || !is_redirect(response.result.head->status)) return response;
        auto location = response.result.head->header("location");
        auto next = location ? redirect_target(request.url, *location) : std::nullopt;
        if (!next) return response;
        if (redirects == kMaxRedirects)
            return failed_request(HttpErrorKind::Other,
                                  "Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed");
        const std::string scheme = scheme_of(*next);
        if (scheme != "http" && scheme != "https")
            return failed_request(HttpErrorKind::Other,
                                  "refused a redirect to an address that is not http or https");
        // What was asked over https is never answered over plain http.
        if (scheme_of(request.url) == "https" && scheme != "https")
            return failed_request(HttpErrorKind::Other, "refused a redirect away from https");
        if (origin_of(*next) != first_origin) {
            std::erase_if(request.headers,
                          [](const HttpHeader& h) { return fold_case(h.name) == "authorization"; });
        }
        // As browsers and the client do: 307 and 308 repeat the POST, the others turn it into a GET.
        const int status = response.result.head->status;
        if (status != 307 && status != 308 && request.method == HttpMethod::Post) {
            request.method = HttpMethod::Get;
            request.body.clear();
        }
        request.url = *next;
    }
}

}  // namespace

Outcome test_api_connection(const CommandCall& call) {
    const CommandContext& context = call.context;
    const std::string& api_key = call.args.text("apiKey");
    // No text this command answers carries the key, even where a provider's message repeats it.
    auto fail = [&](const std::string& text) { return Outcome::failure(without_secret(text, api_key)); };

    if (auto checked = check_base_url(call.args.text("baseUrl")); !checked)
        return fail("Request failed: " + checked.error());
    const std::string url = chat_completions_url(call.args.text("baseUrl"));
    auto body = chat_test_body(call.args.text("model"));
    const auto limit = context.limits.scaled(kRequestLimit);
    auto made =
        context.http->create(ClientOptions().with_timeout(limit).with_redirects(RedirectPolicy::none()));
    if (!made) return fail("Failed to create HTTP client: " + made.error());
    if (!body) return fail(body.error());

    HttpRequest request = HttpRequest::post(url, body.value())
                              .with_header("Content-Type", "application/json")
                              .with_header("Authorization", "Bearer " + api_key);
    WholeResponse response = send_within(context, *made.value(), std::move(request), limit);
    if (!response.result.head) return fail("Request failed: " + response.result.error->text);
    if (!response.result.ok()) return fail("Failed to read response: " + response.result.error->text);

    auto reply = chat_test_reply(response.result.head->status, kept_answer_text(response.body, response.cut));
    if (!reply) return fail(reply.error());
    return Outcome::success(reply.value());
}

}  // namespace velmarinx
