/*
 * Answers each request to run a child from a list of rules. Both capture() and stream() go through
 * run(), which gets an answer from answer_for(), records the call and turns the answer into a
 * result or a failure. Before looking at the rules, answer_for() asks reachable() whether a placed
 * program would be found. The mutex guards only the recorded calls, so rules and places must be
 * set up before other threads start running children.
 */
#include "testing/scripted_processes.hpp"

#include <gtest/gtest.h>

#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx::testing {
namespace {

std::string file_name_of(const std::string& program) {
    return utf8_from_path(path_from_utf8(program).filename());
}

void deliver_lines(OutputStream stream, std::string_view bytes, const LineHandler& on_line) {
    if (bytes.empty()) return;
    auto lines = split(bytes, '\n');
    // As the real runner does: only a line feed ends a line, so the last one without a line
    // feed keeps its carriage return.
    bool last_ended = bytes.back() == '\n';
    // The split leaves an empty piece after a final line feed: "a\n" gives "a" and "". Unless it
    // is dropped, the handler gets a line nobody printed.
    if (last_ended) lines.pop_back();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        bool ended = last_ended || i + 1 < lines.size();
        // For "a\r\nb\r" the first line arrives as "a" and the last as "b\r".
        if (ended && !line.empty() && line.back() == '\r') line.pop_back();
        on_line(stream, lossy_utf8(line));
    }
}

std::string kept_part(const std::string& bytes, const RunOptions& options) {
    // Keeps the beginning: a limit of 3 turns "abcdef" into "abc", and shorter output stays whole.
    return options.kept_output_bytes ? bytes.substr(0, *options.kept_output_bytes) : bytes;
}

}  // namespace

const std::string* env_override(const ChildCommand& command, const std::string& name) {
    for (const auto& [existing, value] : command.environment) {
        // The pointer leads into the command itself, so it is valid only while that command's
        // environment lives unchanged. With duplicate names the first one wins.
        if (existing == name) return &value;
    }
    return nullptr;
}

ScriptedProcesses::ScriptedProcesses(std::shared_ptr<const Environment> environment)
    : environment_(std::move(environment)) {}

ScriptedProcesses& ScriptedProcesses::on(std::string program, ScriptedAnswer answer) {
    return on(std::move(program), [answer](const ChildCommand&) { return answer; });
}

ScriptedProcesses& ScriptedProcesses::on(std::string program, std::vector<std::string> arguments,
                                         ScriptedAnswer answer) {
    // An empty argument list here matches only a call without arguments, while the nullopt of the
    // overload below matches any call.
    rules_.push_back(
        {std::move(program), std::move(arguments), [answer](const ChildCommand&) { return answer; }});
    return *this;
}

ScriptedProcesses& ScriptedProcesses::on(std::string program, Answerer answerer) {
    rules_.push_back({std::move(program), std::nullopt, std::move(answerer)});
    return *this;
}

ScriptedProcesses& ScriptedProcesses::place(std::string program, std::filesystem::path folder) {
    places_.emplace_back(std::move(program), std::move(folder));
    return *this;
}

std::vector<ScriptedCall> ScriptedProcesses::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::vector<std::string>> ScriptedProcesses::calls_of(const std::string& program) const {
    std::vector<std::vector<std::string>> found;
    for (const auto& call : calls()) {
        // Compares file names, so `program` must be given as "npm", not as a path.
        if (file_name_of(call.command.program) == program) found.push_back(call.command.arguments);
    }
    return found;
}

bool ScriptedProcesses::reachable(const ChildCommand& command, const std::string& program) const {
    std::vector<std::filesystem::path> folders;
    for (const auto& [name, folder] : places_) {
        if (name == program) folders.push_back(folder);
    }
    // A program that was never placed counts as found everywhere.
    if (folders.empty()) return true;
    // A program given by its path is where the path says.
    if (command.program.find('/') != std::string::npos) {
        // Paths are compared as written, without touching the disk: "/opt/node/bin/npm" matches
        // the folder "/opt/node/bin" but not "/opt/node/bin/".
        auto parent = path_from_utf8(command.program).parent_path();
        for (const auto& folder : folders) {
            if (parent == folder) return true;
        }
        return false;
    }
    std::string path;
    // An override replaces the environment's PATH entirely, even when it is empty; then no entry
    // matches and the program is not found.
    if (const std::string* override = env_override(command, "PATH")) {
        path = *override;
    } else if (environment_) {
        path = environment_->path();
    }
    for (const auto& entry : split(path, ':')) {
        for (const auto& folder : folders) {
            if (!entry.empty() && path_from_utf8(entry) == folder) return true;
        }
    }
    return false;
}

std::optional<ScriptedAnswer> ScriptedProcesses::answer_for(const ChildCommand& command) const {
    const std::string program = file_name_of(command.program);
    if (!reachable(command, program)) return std::nullopt;
    // Walks backwards so that the newest matching rule answers.
    for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
        if (rule->program != program) continue;
        if (rule->arguments && *rule->arguments != command.arguments) continue;
        return rule->answerer(command);
    }
    return std::nullopt;
}

ProcessResult<RunResult> ScriptedProcesses::run(const ChildCommand& command, const RunOptions& options,
                                                const LineHandler* on_line) const {
    // Runs before the lock is taken: an answerer is the test's own code and may call calls(),
    // which locks the same mutex and would deadlock.
    auto answer = answer_for(command);
    {
        std::lock_guard lock(mutex_);
        bool started = answer && answer->behaviour != ScriptedAnswer::Behaviour::NotStarted;
        // Recorded before any return below, so failed starts and hangs appear in calls() as well.
        calls_.push_back({command, options, started});
    }
    if (!answer) return Failure<ProcessFailure>{{ProcessFailure::Kind::NotStarted, "program not found"}};
    if (answer->behaviour != ScriptedAnswer::Behaviour::NotStarted && options.on_started)
        options.on_started();
    RunResult result;
    switch (answer->behaviour) {
        case ScriptedAnswer::Behaviour::NotStarted:
            return Failure<ProcessFailure>{{ProcessFailure::Kind::NotStarted, answer->err}};
        case ScriptedAnswer::Behaviour::Hang:
            // A real child would block its caller forever here; the script reports a test failure
            // and still returns a timed-out result.
            if (!options.time_limit)
                ADD_FAILURE() << command.program << " hangs and its caller sets no time limit";
            result.timed_out = true;
            // Only a caller that asked for the tree to be killed gets a signal status; otherwise
            // the status keeps its default.
            if (options.on_timeout == OnTimeout::KillTree)
                result.status = ExitStatus{ExitStatus::Kind::Signaled, 9};
            return result;
        case ScriptedAnswer::Behaviour::Exit:
            break;
    }
    result.status = ExitStatus{ExitStatus::Kind::Exited, answer->exit_code};
    // A streaming caller gets the text through the handler alone: `out` and `err` of the result
    // stay empty, and the kept-bytes limit does not apply. All of standard output is delivered
    // before standard error, so a script cannot interleave the two.
    if (on_line) {
        deliver_lines(OutputStream::Out, answer->out, *on_line);
        deliver_lines(OutputStream::Err, answer->err, *on_line);
    } else {
        result.out = kept_part(answer->out, options);
        result.err = kept_part(answer->err, options);
    }
    return result;
}

ProcessResult<RunResult> ScriptedProcesses::capture(const ChildCommand& command,
                                                    const RunOptions& options) const {
    return run(command, options, nullptr);
}

ProcessResult<RunResult> ScriptedProcesses::stream(const ChildCommand& command, const LineHandler& on_line,
                                                   const RunOptions& options) const {
    return run(command, options, &on_line);
}

}  // namespace velmarinx::testing
