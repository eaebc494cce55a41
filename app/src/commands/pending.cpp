/*
 * Builds a command body that ignores its call and fails with a message naming the command.
 */
#include "commands/pending.hpp"

#include <utility>

namespace velmarinx {

CommandBody not_implemented(std::string name) {
    return [name = std::move(name)](const CommandCall&) {
        return Outcome::error("not implemented yet: " + name);
    };
}

}  // namespace velmarinx
