/*
 * Copies the argc arguments, program name included, into owned strings.
 */
#include "platform/program_arguments.hpp"

namespace velmarinx {

std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace velmarinx
