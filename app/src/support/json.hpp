#pragma once

#include <initializer_list>

#include <nlohmann/json.hpp>

namespace velmarinx {

// Values crossing the command channel and records we answer with keep their fields in the order
// they were set, so a record serialises in its declared order.
using Json = nlohmann::ordered_json;

// Files we rewrite (the product's configuration) come out with their keys in ascending order.
using SortedJson = nlohmann::json;

// The value at `keys` (a member of a member of ...), or nullptr when a step meets no object or
// no such key.
const Json* member_at(const Json& root, std::initializer_list<const char*> keys);

}  // namespace velmarinx
