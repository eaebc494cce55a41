#pragma once

#include <optional>

#include "support/json.hpp"

// Defines to_json for a record: the fields named, as members of those names, in the order
// named, through the JSON library's own field expansion. The library's NLOHMANN_DEFINE_TYPE_*
// macros of the version we build with write only the key-sorted nlohmann::json, and also define
// a reader that no record of ours needs.
#define VELMARINX_JSON_FIELDS(Type, ...)                                                   \
    inline void to_json(::velmarinx::Json& nlohmann_json_j, const Type& nlohmann_json_t) { \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))           \
    }

namespace nlohmann {

// An optional field is written as its value, or null when it has none.
template <class T>
struct adl_serializer<std::optional<T>> {
    template <class BasicJson>
    static void to_json(BasicJson& json, const std::optional<T>& value) {
        if (value)
            json = *value;
        else
            json = nullptr;
    }
};

}  // namespace nlohmann
