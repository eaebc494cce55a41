#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/command_request.hpp"
#include "support/result.hpp"

namespace velmarinx {

// What a command reads from its call's payload, in reading order.
enum class ArgKind { Text, Bool, TextList };

struct ArgSpec {
    std::string_view key;
    ArgKind kind;
};

using ArgValue = std::variant<std::string, bool, std::vector<std::string>>;

// The arguments a task has read, by key. The accessors are only asked for keys the command's
// table row declares, which the task has read before the body runs.
class CommandArgs {
  public:
    void set(std::string_view key, ArgValue value);
    const std::string& text(std::string_view key) const;
    bool flag(std::string_view key) const;
    const std::vector<std::string>& texts(std::string_view key) const;

  private:
    const ArgValue& at(std::string_view key) const;
    std::map<std::string, ArgValue, std::less<>> values_;
};

// Reads `specs` in order from the payload: the arguments, or the rejection text of the first one
// that could not be read (the rest are not read).
Result<CommandArgs> read_args(std::string_view command, std::span<const ArgSpec> specs,
                              const CommandPayload& payload);

}  // namespace velmarinx
