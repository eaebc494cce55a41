/*
 * Follows a path of keys through a parsed value, and measures the nesting of raw text by counting
 * brackets.
 */
#include "support/json.hpp"

namespace velmarinx {

// The result points into root, so it is valid only while root lives and that member stays in
// place. An empty key list gives root itself.
const Json* member_at(const Json& root, std::initializer_list<const char*> keys) {
    const Json* node = &root;
    for (const char* key : keys) {
        if (!node->is_object()) return nullptr;
        auto found = node->find(key);
        if (found == node->end()) return nullptr;
        node = &*found;
    }
    return node;
}

bool json_nests_deeper_than(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;  // the escaped character, a quote included, is part of the string
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                break;
            case '[':
            case '{':
                // With a limit of 2, "[[1]]" reaches depth 2 and passes, while "[[[" returns at
                // its third bracket.
                if (++depth > limit) return true;
                break;
            case ']':
            case '}':
                // Depth is unsigned: without the check a stray closing bracket would wrap it and
                // spoil the count.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return false;
}

}  // namespace velmarinx
