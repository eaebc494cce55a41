#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.hpp"
#include "platform/process.hpp"

namespace velmarinx::testing {

// The value `command` sets for the variable `name` on top of the program's environment, if any.
const std::string* env_override(const ChildCommand& command, const std::string& name);

// What a scripted child does when it is run.
struct ScriptedAnswer {
    enum class Behaviour {
        Exit,        // prints `out` and `err`, then exits with `exit_code`
        Hang,        // never ends by itself: runs into the caller's time limit
        NotStarted,  // cannot be started; `err` is the cause
    };
    Behaviour behaviour = Behaviour::Exit;
    int exit_code = 0;
    std::string out;  // raw bytes: invalid UTF-8 is allowed
    std::string err;

    static ScriptedAnswer prints(std::string out, int exit_code = 0) {
        return {Behaviour::Exit, exit_code, std::move(out), {}};
    }
    static ScriptedAnswer fails(int exit_code, std::string err = {}) {
        return {Behaviour::Exit, exit_code, {}, std::move(err)};
    }
    // Prints on standard error only: for callers that must not take that stream for the answer.
    static ScriptedAnswer prints_error(std::string err, int exit_code = 0) {
        return {Behaviour::Exit, exit_code, {}, std::move(err)};
    }
    static ScriptedAnswer hangs() { return {Behaviour::Hang, 0, {}, {}}; }
    static ScriptedAnswer cannot_start(std::string cause) {
        return {Behaviour::NotStarted, 0, {}, std::move(cause)};
    }
};

// One child a caller asked for, with the options it was run under.
struct ScriptedCall {
    ChildCommand command;
    RunOptions options;
    bool started = false;  // false when it was not found or could not be started
};

// A process runner that starts nothing: each child is answered from a script, by its program's
// file name (so "npm" and "/opt/node/bin/npm" are the same tool) and its arguments, and every
// call is recorded. A tool can be placed in a folder; it is then found only when that folder is
// on the child's PATH (the description's override, else the environment's), as a real start
// would find it. A child nobody scripted cannot be started ("program not found"). When several
// rules match a call, the one added last answers, so a test can change a tool's answer between
// calls as it would replace the tool.
class ScriptedProcesses final : public ProcessRunner {
  public:
    using Answerer = std::function<ScriptedAnswer(const ChildCommand&)>;

    explicit ScriptedProcesses(std::shared_ptr<const Environment> environment = nullptr);

    // `program` answers `answer` whatever its arguments, from wherever it is started.
    ScriptedProcesses& on(std::string program, ScriptedAnswer answer);
    // `program` answers `answer` when its arguments are exactly `arguments`.
    ScriptedProcesses& on(std::string program, std::vector<std::string> arguments, ScriptedAnswer answer);
    // `program` answers what `answerer` says for each call (to change answers between calls).
    ScriptedProcesses& on(std::string program, Answerer answerer);
    // `program` lives in `folder`: found only through PATH entries that name that folder.
    ScriptedProcesses& place(std::string program, std::filesystem::path folder);

    // Every child asked for, in order, also those that could not start.
    std::vector<ScriptedCall> calls() const;
    // The arguments of each call of `program`, in order.
    std::vector<std::vector<std::string>> calls_of(const std::string& program) const;

    ProcessResult<RunResult> capture(const ChildCommand& command,
                                     const RunOptions& options = {}) const override;
    ProcessResult<RunResult> stream(const ChildCommand& command, const LineHandler& on_line,
                                    const RunOptions& options = {}) const override;

  private:
    struct Rule {
        std::string program;
        std::optional<std::vector<std::string>> arguments;
        Answerer answerer;
    };
    std::optional<ScriptedAnswer> answer_for(const ChildCommand& command) const;
    bool reachable(const ChildCommand& command, const std::string& program) const;
    ProcessResult<RunResult> run(const ChildCommand& command, const RunOptions& options,
                                 const LineHandler* on_line) const;

    std::shared_ptr<const Environment> environment_;
    std::vector<Rule> rules_;
    std::vector<std::pair<std::string, std::filesystem::path>> places_;
    mutable std::mutex mutex_;
    mutable std::vector<ScriptedCall> calls_;
};

}  // namespace velmarinx::testing
