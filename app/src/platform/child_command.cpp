/*
 * Holds the platform-neutral parts of child processes: wording for how a child ended, and the
 * chained building of a command. The builder keeps variables to set and variables to remove in two
 * lists, and each change to one also clears the name from the other.
 */
#include <algorithm>
#include <cstdio>

#include "platform/process.hpp"
#include "support/text.hpp"

namespace velmarinx {

// This version ignores its arguments and starts nothing; the caller gets a NotStarted failure.
ProcessResult<std::unique_ptr<ReleasedChild>> ProcessRunner::start_released(const ChildCommand&,
                                                                            std::FILE*) const {
    return Failure<ProcessFailure>{{ProcessFailure::Kind::NotStarted, "released children are not supported"}};
}

// Codes with the top bit set read better in hex: 1 gives "exit code: 1", 0xC0000005 gives "exit
// code: 0xc0000005". Such codes always have eight digits, so no padding is needed.
std::string exit_code_text(std::uint32_t code) {
    if (code < 0x80000000u) return "exit code: " + std::to_string(code);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", code);
    return std::string("exit code: 0x") + hex;
}

std::string ExitStatus::text() const {
    if (kind == Kind::Signaled) return "signal: " + std::to_string(code);
    return exit_code_text(static_cast<std::uint32_t>(code));
}

std::string RunResult::out_text() const {
    return lossy_utf8(out);
}

std::string RunResult::err_text() const {
    return lossy_utf8(err);
}

ChildCommand& ChildCommand::arg(std::string argument) {
    arguments.push_back(std::move(argument));
    return *this;
}

ChildCommand& ChildCommand::args(const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return *this;
}

// The last call for a name wins: it cancels an earlier removal and replaces an earlier value in
// place. Names are compared exactly, case included.
ChildCommand& ChildCommand::env(std::string name, std::string value) {
    std::erase(removed_environment, name);
    for (auto& [existing, existing_value] : environment) {
        if (existing == name) {
            existing_value = std::move(value);
            return *this;
        }
    }
    environment.emplace_back(std::move(name), std::move(value));
    return *this;
}

// Drops a value set earlier, then records the name once, however often it is unset.
ChildCommand& ChildCommand::unset_env(std::string name) {
    std::erase_if(environment, [&](const auto& variable) { return variable.first == name; });
    if (std::find(removed_environment.begin(), removed_environment.end(), name) == removed_environment.end())
        removed_environment.push_back(std::move(name));
    return *this;
}

}  // namespace velmarinx
