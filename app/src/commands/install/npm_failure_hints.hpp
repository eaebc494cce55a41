#pragma once

#include <string>
#include <string_view>

namespace velmarinx {

// The host GitHub serves repository tarballs from, lower case: npm fetches Git dependencies there.
inline constexpr std::string_view kGithubTarballHost = "codeload.github.com";

// A one-line hint on the likely cause of a failed npm install, from its error text (matched in
// full Unicode lower case; the first matching cause wins), or "" when nothing is recognised.
std::string npm_error_hint(std::string_view error_text);

// Whether the error text shows a download from GitHub that the network let down: the tarball
// host, or a time-out or network request together with "github". Later attempts then leave out
// the optional dependencies, which are the ones fetched from GitHub.
bool is_github_network_error(std::string_view error_text);

}  // namespace velmarinx
