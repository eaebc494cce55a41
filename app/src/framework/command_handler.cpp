/*
 * Builds the rejection for an unknown name: "foo" gives "Command foo not found".
 */
#include "framework/command_handler.hpp"

namespace velmarinx {

std::string command_not_found(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

}  // namespace velmarinx
