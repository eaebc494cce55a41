#pragma once

#include <memory>
#include <string>

#include "support/http_client.hpp"

namespace velmarinx::testing {

// What the shared HTTP client suite (tests/platform/test_http_client.cpp) needs of the client this
// build's OS layer makes; each OS layer's client tests define it.

// The factory of the system's client, adding the certificates in `extra_ca_file` to the ones it
// trusts where it can (see the client's own header for where it cannot).
std::shared_ptr<const HttpClientFactory> client_factory(std::string extra_ca_file);

// A CA file path, as this system writes paths, where no file is.
std::string missing_ca_file();

// A file: address of a file that exists, which the client must still refuse to read.
std::string readable_file_url();

}  // namespace velmarinx::testing
