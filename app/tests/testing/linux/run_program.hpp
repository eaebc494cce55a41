#pragma once

#include <map>
#include <string>
#include <vector>

namespace velmarinx::testing {

// The invoke harness of this build, which the suites run in place of the window.
inline const std::string kInvoke = std::string(VELMARINX_BIN_DIR) + "/velmarinx-invoke";

struct ProgramRun {
    int exit_code = -1;  // -1 when it ended by a signal
    std::string out;
    std::string err;
};

// Runs a program of ours to its end with the given arguments and extra environment, capturing
// both outputs. Used by tests that check the real binaries.
ProgramRun run_program(const std::string& path, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env = {});

// The lines of a program's output, each without its line feed (a last line without one is left out).
std::vector<std::string> output_lines(const std::string& text);

}  // namespace velmarinx::testing
