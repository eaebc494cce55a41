#pragma once

#include <memory>
#include <string>

#include "support/http_client.hpp"

namespace velmarinx {

// Clients on libcurl. TLS peers are checked against the system's certificate store and, when
// `extra_ca_file` names a PEM file, against the certificates in it as well. Requests to loopback
// hosts never go through a proxy; other requests honour the usual proxy environment variables.
std::shared_ptr<const HttpClientFactory> make_curl_http_client_factory(std::string extra_ca_file = {});

}  // namespace velmarinx
