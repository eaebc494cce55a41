/*
 * Fetches the version document, compares it with the running version and answers the result as
 * JSON. The body is collected in memory while the request runs and parsed only after the transfer
 * and its status have been judged. Comparing is kept apart from fetching, in a function that needs
 * no network and copes with missing members.
 */
#include "commands/desktop/app_update.hpp"

#include <chrono>

#include "support/http_client.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

// From connecting to the end of the body.
constexpr std::chrono::milliseconds kVersionCheckLimit = 10s;

// The text is copied out of the document, so the answer does not depend on the document's
// lifetime.
std::string text_member(const Json& document, const char* key, std::string fallback) {
    const Json* member = member_at(document, {key});
    return member != nullptr && member->is_string() ? member->get<std::string>() : fallback;
}

// nlohmann's messages start with an internal tag ("[json.exception.parse_error.101] ") that
// means nothing to a user.
std::string parse_error_text(const std::exception& e) {
    std::string text = e.what();
    if (text.rfind("[json.exception.", 0) == 0) {
        auto end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

}  // namespace

AppUpdateInfo update_info_from_document(const Json& document, const std::string& current_version,
                                        const std::string& maker_site) {
    AppUpdateInfo info;
    info.current_version = current_version;
    // An empty latest version means none was given and leaves has_update false. With "1.2.0"
    // running, "1.1.9" and "1.3.0" both set it, and "1.2.0" does not.
    info.latest_version = text_member(document, "version", "");
    info.download_url = text_member(document, "download_url", maker_site);
    info.release_notes = text_member(document, "release_notes", "");
    // Any difference counts: the maker may withdraw a release, so an "older" document is news too.
    info.has_update = !info.latest_version.empty() && info.latest_version != info.current_version;
    return info;
}

Outcome check_app_update(const CommandCall& call) {
    const CommandContext& context = call.context;
    const std::string& current_version = context.app.version;

    auto made = context.http->create(ClientOptions().with_timeout(context.limits.scaled(kVersionCheckLimit)));
    if (!made) return Outcome::failure("Failed to create HTTP client: " + made.error());

    // The handler appends to this by reference, so it has to outlive the send.
    std::string body;
    ResponseHandler handler{[](const ResponseHead& head) { return head.status >= 200 && head.status <= 299; },
                            [&body](std::string_view chunk) {
                                body.append(chunk);
                                return true;
                            }};
    HttpResult result = made.value()->send(HttpRequest::get(context.endpoints.version_document), handler);

    // The order of these three tests matters: without a head there is no status to read, and a
    // refused status is reported by its number before any error of the transfer is looked at.
    if (!result.head) return Outcome::failure("Failed to fetch version info: " + result.error->text);
    if (result.head->status < 200 || result.head->status > 299)
        return Outcome::failure("Version check failed with status: " + result.head->status_text());
    // The head was good but the body did not arrive whole; this shares its wording with a body
    // that is not JSON.
    if (!result.ok()) return Outcome::failure("Failed to parse version JSON: " + result.error->text);

    Json document;
    try {
        document = Json::parse(body);
    } catch (const Json::parse_error& e) {
        return Outcome::failure("Failed to parse version JSON: " + parse_error_text(e));
    }
    return Outcome::success(
        Json(update_info_from_document(document, current_version, context.endpoints.maker_site)));
}

}  // namespace velmarinx
