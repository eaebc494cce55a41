/*
 * Looks a command up by exact name; lengths 8 and 24 still qualify, and the returned pointer is
 * valid only while the table's storage lives.
 */
#include "app/command_spec.hpp"

#include <algorithm>

namespace velmarinx {

const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name) {
    if (name.size() < kMinCommandNameLength || name.size() > kMaxCommandNameLength) return nullptr;
    auto it =
        std::find_if(table.begin(), table.end(), [&](const CommandSpec& spec) { return spec.name == name; });
    return it == table.end() ? nullptr : &*it;
}

}  // namespace velmarinx
