#include "support/http_client.hpp"

namespace velmarinx {

HttpResult fetch_head(const HttpClient& client, const HttpRequest& request) {
    ResponseHandler handler;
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

}  // namespace velmarinx
