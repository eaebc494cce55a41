#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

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

// Whether arrays and objects in a JSON text nest deeper than `limit`, told by one pass over the
// text without parsing it: brackets inside strings do not count, nor does an escaped quote end
// one. Stops at the first level past the limit. A malformed text is left for the parser. The
// JSON library copies, dumps and compares values recursively, so a text nested tens of thousands
// deep would overflow the stack: such a text is refused before it is parsed.
bool json_nests_deeper_than(std::string_view text, std::size_t limit);

}  // namespace velmarinx
