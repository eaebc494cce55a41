#pragma once

#include <memory>
#include <string>

#include "support/http_client.hpp"

namespace velmarinx {

// Clients on WinHTTP. TLS peers are checked by the system against its certificate stores (a test
// CA belongs in the user's trusted root store); the host name must match the certificate.
// Requests to loopback hosts never go through a proxy; others use the machine's WinHTTP proxy
// setting. The overall limit is kept by our own timer, not by WinHTTP's per-step time-outs.
//
// `extra_ca_file`, when given, must be readable, but WinHTTP offers no way to add a trust anchor
// for one client: the certificates in it are trusted only once they are in the user's store.
std::shared_ptr<const HttpClientFactory> make_winhttp_client_factory(std::string extra_ca_file = {});

}  // namespace velmarinx
