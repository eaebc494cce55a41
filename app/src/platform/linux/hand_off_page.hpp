#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace velmarinx {

// An address whose fragment carries a secret (the dashboard's "#token=") must not stand on the
// browser's command line, which every local user can read for the browser's whole life. The
// browser is given a private page instead, which sends it on to the address, as notebook servers
// hand over theirs.

// Whether `url` goes through a page: its fragment carries a token, as the gateway's dashboard
// address does. Other addresses, fragments and all, are handed over as they are.
bool needs_hand_off_page(std::string_view url);

// The page's HTML: an immediate refresh to `url`, and a link to it for a browser that does not
// follow the refresh.
std::string hand_off_page_html(std::string_view url);

// "file://" and the absolute `file`, each byte outside the unreserved characters and "/" as %XX.
std::string file_url(const std::filesystem::path& file);

// Writes a page for `url` under a new name in `folder`, readable by this user only; the page's
// path, or why it could not be written.
Result<std::filesystem::path> write_hand_off_page(const std::filesystem::path& folder, std::string_view url);

// Removes the pages in `folder` last written longer than `age` ago: a browser has long read them
// by then, and a program that ended early left them behind.
void remove_hand_off_pages_older_than(const std::filesystem::path& folder, std::chrono::milliseconds age);

}  // namespace velmarinx
