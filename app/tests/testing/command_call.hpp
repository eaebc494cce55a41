#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/command_spec.hpp"
#include "testing/recording_sink.hpp"

namespace velmarinx::testing {

// Runs a command body directly with the given context and arguments, as its task would.
inline Outcome call_body(Outcome (*body)(const CommandCall&), const CommandContext& context,
                         std::vector<std::pair<std::string, ArgValue>> args = {}) {
    CommandArgs read;
    for (auto& [key, value] : args)
        read.set(key, std::move(value));
    RecordingSink window;
    return body(CommandCall{context, read, window});
}

}  // namespace velmarinx::testing
