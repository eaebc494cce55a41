/*
 * Turns a call's JSON payload into typed arguments and words the rejection when that fails.
 * read_args walks the specs in order, convert checks each value's JSON type without coercing it,
 * and accepted values land in CommandArgs under their key. The accessors then trust that reading
 * has taken place: a key or type that does not match the specs is a programming error and throws.
 */
#include "app/command_args.hpp"

#include <stdexcept>

namespace velmarinx {
namespace {

std::string kind_found(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::binary:
            return "binary data";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::discarded:
            break;
    }
    return "an unknown value";
}

// Gives, for a number where text was due, "invalid type: a number, expected a string".
std::string mismatch(const Json& found, std::string_view expected) {
    return "invalid type: " + kind_found(found) + ", expected " + std::string(expected);
}

std::string rejection(std::string_view command, std::string_view key, const std::string& cause) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + cause;
}

// The value of one typed argument, or the cause it could not be read.
struct Read {
    // On failure this is just an empty string, the variant's first alternative, so look at cause
    // first.
    ArgValue value;
    // Empty means success, so every failure must supply a text.
    std::string cause;
};

Read convert(const Json& v, ArgKind kind) {
    switch (kind) {
        case ArgKind::Text:
            if (v.is_string()) return {v.get<std::string>(), {}};
            return {{}, mismatch(v, "a string")};
        case ArgKind::Bool:
            if (v.is_boolean()) return {v.get<bool>(), {}};
            return {{}, mismatch(v, "a boolean")};
        case ArgKind::TextList: {
            if (!v.is_array()) return {{}, mismatch(v, "a list of strings")};
            // An empty list is accepted and gives an empty vector.
            std::vector<std::string> items;
            items.reserve(v.size());
            for (std::size_t i = 0; i < v.size(); ++i) {
                // One wrong item rejects the whole list. For ["a", 5] the cause names a number at
                // index 1, counted from zero.
                if (!v[i].is_string())
                    return {{},
                            mismatch(v[i], "a string") + " at index " + std::to_string(i) + " of the list"};
                items.push_back(v[i].get<std::string>());
            }
            return {std::move(items), {}};
        }
    }
    // Reached only by an ArgKind without a case above, so a new kind needs its own branch here.
    throw std::logic_error("unknown argument kind");
}

}  // namespace

void CommandArgs::set(std::string_view key, ArgValue value) {
    // A key set twice keeps the later value.
    values_.insert_or_assign(std::string(key), std::move(value));
}

const ArgValue& CommandArgs::at(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) throw std::logic_error("argument `" + std::string(key) + "` was not read");
    return it->second;
}

const std::string& CommandArgs::text(std::string_view key) const {
    // std::get throws std::bad_variant_access if the key was read as another kind, so the accessor
    // must match the ArgKind in the spec.
    return std::get<std::string>(at(key));
}

bool CommandArgs::flag(std::string_view key) const {
    return std::get<bool>(at(key));
}

const std::vector<std::string>& CommandArgs::texts(std::string_view key) const {
    return std::get<std::vector<std::string>>(at(key));
}

Result<CommandArgs> read_args(std::string_view command, std::span<const ArgSpec> specs,
                              const CommandPayload& payload) {
    CommandArgs args;
    for (const ArgSpec& spec : specs) {
        // Tested inside the loop, so a command with no specs accepts whatever payload it is sent,
        // bytes included.
        const auto* object = std::get_if<Json>(&payload);
        if (object == nullptr)
            return Failure{rejection(command, spec.key,
                                     "command " + std::string(command) + " expected a value for key " +
                                         std::string(spec.key) + " but the IPC call used a bytes payload")};
        // JSON that is not an object, such as a list or null, is treated as lacking the key. A key
        // present with null is found, and convert rejects it as a type mismatch.
        const auto found = object->is_object() ? object->find(spec.key) : object->end();
        if (found == object->end())
            return Failure{rejection(
                command, spec.key,
                "command " + std::string(command) + " missing required key " + std::string(spec.key))};
        Read read = convert(*found, spec.kind);
        if (!read.cause.empty()) return Failure{rejection(command, spec.key, read.cause)};
        args.set(spec.key, std::move(read.value));
    }
    return args;
}

}  // namespace velmarinx
