#include "commands/install/registry_address.hpp"

#include <string>

#include "support/text.hpp"
#include "support/web_address.hpp"

namespace velmarinx {
namespace {

// Control characters (C0, DEL, C1) and Unicode white space, in well-formed UTF-8 only.
bool has_space_or_control(std::string_view text) {
    return !is_valid_utf8(text) || has_control_character(text) || has_unicode_space(text);
}

}  // namespace

Result<std::string> npm_registry_address(std::string_view mirror) {
    if (!is_http_address(mirror) || has_space_or_control(mirror))
        return Failure{
            "Invalid npm registry mirror: expected an http:// or https:// address without spaces or "
            "control characters."};
    while (mirror.ends_with('/'))
        mirror.remove_suffix(1);
    return std::string(mirror);
}

}  // namespace velmarinx
