#include "support/json.hpp"

namespace velmarinx {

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

}  // namespace velmarinx
