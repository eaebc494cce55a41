/*
 * Cuts a path down to the name Windows opens, then looks at that name's extension.
 */
#include "platform/windows_pure/batch_file.hpp"

#include "support/text.hpp"

namespace velmarinx::windows {

std::string as_opened(std::string_view path) {
    const auto last_part = path.find_last_of("\\/") + 1;  // 0 when there is no separator
    auto end = path.find_last_not_of(". ");
    // A last part of only dots and spaces becomes empty; the cut never reaches the folder before
    // it.
    end = end == std::string_view::npos || end < last_part ? last_part : end + 1;
    return std::string(path.substr(0, end));
}

bool is_batch_file(std::string_view path) {
    const std::string opened = lower_ascii(as_opened(path));
    return opened.ends_with(".cmd") || opened.ends_with(".bat");
}

}  // namespace velmarinx::windows
