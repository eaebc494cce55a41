#pragma once

#include <string>
#include <vector>

namespace velmarinx::testing {

// One entry of a test archive: its name exactly as stored (any separators, "..", a drive...),
// and its content. A name ending in "/" is a folder.
struct ZipItem {
    std::string name;
    std::string content;
    bool deflated = true;
};

// The bytes of a zip archive holding `items` in order, UTF-8 names flagged as such.
std::string make_zip(const std::vector<ZipItem>& items);

}  // namespace velmarinx::testing
