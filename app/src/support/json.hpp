#pragma once

#include <nlohmann/json.hpp>

namespace velmarinx {

// Values crossing the command channel and records we answer with keep their fields in the order
// they were set, so a record serialises in its declared order.
using Json = nlohmann::ordered_json;

// Files we rewrite (the product's configuration) come out with their keys in ascending order.
using SortedJson = nlohmann::json;

}  // namespace velmarinx
