/*
 * Builds three request shapes on HttpClient::send by handing it small callbacks: stop at the head,
 * keep the whole body, or keep a bounded prefix. The body callbacks write into a local result by
 * reference, which holds because send blocks until the transfer ends.
 */
#include "support/http_client.hpp"

namespace velmarinx {

HttpResult fetch_head(const HttpClient& client, const HttpRequest& request) {
    ResponseHandler handler;
    // False ends the transfer at the head, which send counts as success, so on_chunk can stay
    // unset.
    handler.on_head = [](const ResponseHead&) { return false; };
    return client.send(request, handler);
}

WholeResponse fetch_whole(const HttpClient& client, const HttpRequest& request) {
    WholeResponse whole;
    ResponseHandler handler;
    handler.on_head = [](const ResponseHead&) { return true; };
    handler.on_chunk = [&whole](std::string_view chunk) {
        whole.body.append(chunk);
        return true;
    };
    whole.result = client.send(request, handler);
    return whole;
}

WholeResponse fetch_at_most(const HttpClient& client, const HttpRequest& request,
                            std::size_t max_body_bytes) {
    WholeResponse kept;
    ResponseHandler handler;
    handler.on_head = [](const ResponseHead&) { return true; };
    handler.on_chunk = [&kept, max_body_bytes](std::string_view chunk) {
        // Cannot wrap below zero, since the body never grows past max_body_bytes. With a limit of
        // 10 and 8 bytes kept, room is 2: a 2-byte chunk fits and the transfer goes on, a 3-byte
        // one is cut to 2 and ends it.
        const std::size_t room = max_body_bytes - kept.body.size();
        kept.body.append(chunk.substr(0, room));
        if (chunk.size() <= room) return true;
        kept.cut = true;
        return false;
    };
    kept.result = client.send(request, handler);
    // The transfer failed only because it was ended here, once its head had come.
    if (kept.cut && kept.result.head) kept.result.error.reset();
    return kept;
}

}  // namespace velmarinx
