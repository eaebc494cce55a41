#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/result.hpp"

namespace velmarinx {

// How one standard stream of a child is connected. `Default` takes the run mode's choice:
// stdin is always empty; stdout and stderr are pipes when output is captured or streamed,
// and inherited when the child is merely started.
enum class StreamSetting { Default, Inherit, Null, Pipe };

// A child process that has not been started. The program is resolved only at start, on the
// child's own PATH (the override below, else the program's PATH), never through a shell.
struct ChildCommand {
    std::string program;
    std::vector<std::string> arguments;
    // Variables set for the child on top of the program's environment, in order; a later
    // override of the same name replaces the earlier one.
    std::vector<std::pair<std::string, std::string>> environment;
    // Variables of the program's environment the child does not get: settings the user may have
    // for the tool that would change what it does for us.
    std::vector<std::string> removed_environment;
    StreamSetting stdin_setting = StreamSetting::Default;
    StreamSetting stdout_setting = StreamSetting::Default;
    StreamSetting stderr_setting = StreamSetting::Default;

    ChildCommand& arg(std::string argument);
    ChildCommand& args(const std::vector<std::string>& more);
    ChildCommand& env(std::string name, std::string value);
    // Leaves `name` out of the child's environment. Of env() and unset_env() for one name, the
    // later call counts.
    ChildCommand& unset_env(std::string name);
};

// How a child ended.
struct ExitStatus {
    enum class Kind { Exited, Signaled };
    Kind kind = Kind::Exited;
    int code = 0;  // the exit code, or the signal number

    bool success() const { return kind == Kind::Exited && code == 0; }
    // "exit code: N" (see exit_code_text) or "signal: N".
    std::string text() const;
};

// "exit code: " and the code: decimal below 0x80000000, else lower-case hex after "0x".
std::string exit_code_text(std::uint32_t code);

// What a run ended with.
enum class OnTimeout {
    KillTree,     // the child's process group is killed and the child reaped
    LeaveRunning  // our pipes are closed and the child is left running (reaped when it ends)
};

struct RunOptions {
    std::optional<std::chrono::milliseconds> time_limit;  // none: wait as long as it takes
    OnTimeout on_timeout = OnTimeout::KillTree;
    // The child's process group is killed as soon as the child has ended, so that nothing it
    // started in the background outlives the run.
    bool end_group_on_exit = false;
    // Capture only: at most this many bytes of each output are kept; the rest is still read, so
    // the child never blocks on a full pipe, and dropped. None: everything is kept.
    std::optional<std::size_t> kept_output_bytes = std::nullopt;
    // Called on the caller's thread once the child has started, before its output is read: for a
    // caller that starts another child only after this one has, to run beside it.
    std::function<void()> on_started = nullptr;
};

struct RunResult {
    // How the child ended; none only when it was left running past its time limit.
    std::optional<ExitStatus> status;
    bool timed_out = false;
    std::string out;  // raw bytes of standard output (capture only)
    std::string err;  // raw bytes of standard error (capture only)

    bool success() const { return status && status->success(); }
    // The outputs as UTF-8 text, invalid bytes replaced by U+FFFD.
    std::string out_text() const;
    std::string err_text() const;
};

enum class OutputStream { Out, Err };

// The most of each output kept of a child whose output is read whole (a query's answer, a
// report): a child that prints without end must not fill the memory.
inline constexpr std::size_t kKeptOutputLimit = 64 * 1024;

// The longest output line handed on, in bytes: a child that writes without line feeds must not
// make one unbounded line in memory and in the log.
inline constexpr std::size_t kOutputLineLimit = 64 * 1024;

// One line of a child's output, without its line feed (and without a carriage return right
// before it), decoded as UTF-8 with invalid bytes replaced. A last line without a line feed is
// delivered too, a carriage return at its end kept: only a line feed ends a line. A line longer
// than kOutputLineLimit is delivered cut to that length, and the rest of it is dropped.
using LineHandler = std::function<void(OutputStream stream, const std::string& line)>;

// Why a run has no result.
struct ProcessFailure {
    enum class Kind {
        NotStarted,  // the child could not be started
        WaitFailed   // it started, but its end could not be waited for
    };
    Kind kind = Kind::NotStarted;
    // The cause alone ("program not found", "nul byte found in provided data", or the system's
    // error text), for callers to put after their own words.
    std::string text;
};

template <class T>
using ProcessResult = Result<T, ProcessFailure>;

// A child that is meant to run on after the command that started it has answered, and after
// this program has ended: it leads a process group of its own, holds no pipe of ours, and is
// not among the children the program's exit ends. Dropping the handle lets it run on; it is
// still reaped when it ends while this program lives.
class ReleasedChild {
  public:
    virtual ~ReleasedChild() = default;
    // How it ended, once it has (reaping it); none while it runs or when that cannot be told.
    virtual std::optional<ExitStatus> exit_status() = 0;
    // Ends it with everything it started in its group, then reaps it. Does nothing once it has
    // been found ended.
    virtual void end_tree() = 0;
};

// Starts children for the command bodies. Production runs real programs; tests answer from a
// script. Children get the environment of the runner's Environment at the moment they start,
// plus the description's overrides; the program is looked up on the child's own PATH.
class ProcessRunner {
  public:
    virtual ~ProcessRunner() = default;

    // Runs a child to its end, reading both outputs at once (no deadlock on large outputs).
    // Streams left at Default: stdin from nothing, stdout and stderr piped. Once the child has
    // ended, what is left in the pipes is read; a descendant that keeps a pipe open but stays
    // silent is not waited for.
    virtual ProcessResult<RunResult> capture(const ChildCommand& command,
                                             const RunOptions& options = {}) const = 0;

    // Like capture, but hands each output line to `on_line` as soon as it is complete (called
    // on the caller's thread, in arrival order) instead of keeping it; `out` and `err` of the
    // result stay empty.
    virtual ProcessResult<RunResult> stream(const ChildCommand& command, const LineHandler& on_line,
                                            const RunOptions& options = {}) const = 0;

    // Starts a child that is not waited for (see ReleasedChild): standard input and output on
    // the null device, standard error into `error_output` (the null device when null), whatever
    // the description's stream settings. The caller may close `error_output` once this returns.
    // A runner that cannot start such children answers NotStarted.
    virtual ProcessResult<std::unique_ptr<ReleasedChild>> start_released(const ChildCommand& command,
                                                                         std::FILE* error_output) const;
};

}  // namespace velmarinx
