#include "commands/install/secret_hiding_sink.hpp"

namespace velmarinx {

void SecretHidingSink::emit(std::string_view event, const Json& payload) {
    window_.emit(event, hidden(payload));
}

Json SecretHidingSink::hidden(const Json& value) const {
    if (value.is_string()) return hide_(value.get<std::string>());
    if (value.is_array()) {
        Json list = Json::array();
        for (const Json& item : value)
            list.push_back(hidden(item));
        return list;
    }
    if (value.is_object()) {
        Json object = Json::object();
        for (const auto& [key, item] : value.items())
            object[hide_(key)] = hidden(item);
        return object;
    }
    return value;
}

}  // namespace velmarinx
