#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json.hpp"

namespace velmarinx::testing {

// An install's events as tests compare them: "progress 20 Installing velmarin..." for a progress
// event of `stage`, "log Some line" for a log event of it, "unexpected NAME" for anything else.
inline std::vector<std::string> describe_install_events(
    const std::vector<std::pair<std::string, Json>>& events, std::string_view stage) {
    const std::string progress = std::string(stage) + "-progress";
    const std::string log = std::string(stage) + "-log";
    std::vector<std::string> lines;
    for (const auto& [name, payload] : events) {
        if (name == progress)
            lines.push_back("progress " + std::to_string(payload["percent"].get<int>()) + " " +
                            payload["message"].get<std::string>());
        else if (name == log)
            lines.push_back("log " + payload.get<std::string>());
        else
            lines.push_back("unexpected " + name);
    }
    return lines;
}

}  // namespace velmarinx::testing
