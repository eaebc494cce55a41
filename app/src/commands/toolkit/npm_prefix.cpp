#include "commands/toolkit/npm_prefix.hpp"

#include <mutex>

#include "commands/toolkit/bounded_tool_run.hpp"
#include "platform/process.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

// 30 checks 100 ms apart.
constexpr std::chrono::milliseconds kQueryLimit = 3000ms;
// A query, given as long as a version probe: a slow npm on a busy machine still answers well
// within it, and a hung one is not waited for by an install holding the installers' lock.
constexpr std::chrono::milliseconds kAnswerLimit = 30s;

struct PrefixCache {
    std::mutex mutex;
    std::optional<std::string> prefix;
};

PrefixCache& cache() {
    static PrefixCache instance;
    return instance;
}

std::optional<std::string> ask_npm(const CommandContext& context) {
    // On the current PATH, not the augmented one: this answer is one of the augmented path's folders.
    ChildCommand command = context.os.profile->tool_child("npm");
    command.args({"config", "get", "prefix"});
    command.stdout_setting = StreamSetting::Pipe;
    command.stderr_setting = StreamSetting::Null;
    RunOptions options{context.limits.scaled(kQueryLimit), OnTimeout::KillTree};
    options.kept_output_bytes = kKeptOutputLimit;
    auto ran = context.os.processes->capture(command, options);
    if (!ran) return std::nullopt;
    const RunResult& result = ran.value();
    if (result.timed_out || !result.success() || !is_valid_utf8(result.out)) return std::nullopt;
    // An answer as long as what is kept was cut: no folder's name is that long.
    if (result.out.size() >= kKeptOutputLimit) return std::nullopt;
    std::string prefix = trim_unicode(result.out);
    // npm prints warnings and errors on standard output too; they are no folder. Nor is a relative
    // answer one this program can name: it would be read against whatever folder a search is in.
    if (prefix.empty() || prefix.rfind("npm", 0) == 0) return std::nullopt;
    if (!path_from_utf8(prefix).is_absolute()) return std::nullopt;
    return prefix;
}

}  // namespace

std::optional<std::string> npm_global_prefix(const CommandContext& context) {
    {
        std::lock_guard lock(cache().mutex);
        if (cache().prefix) return cache().prefix;
    }
    auto prefix = ask_npm(context);
    if (prefix) {
        std::lock_guard lock(cache().mutex);
        cache().prefix = prefix;
    }
    return prefix;
}

Result<std::string> npm_prefix_answer(const CommandContext& context, const std::string& path) {
    ChildCommand query = context.os.profile->tool_child("npm");
    query.args({"config", "get", "prefix"});
    query.env("PATH", path);
    query.stdout_setting = StreamSetting::Pipe;
    query.stderr_setting = StreamSetting::Null;
    auto ran = context.os.processes->capture(query, bounded_run_options(context, kAnswerLimit));
    if (!ran) return std::string();
    if (ran.value().timed_out) return Failure{"npm config get prefix " + timed_out_text(kAnswerLimit)};
    return trim_unicode(ran.value().out_text());
}

void reset_npm_prefix_cache() {
    std::lock_guard lock(cache().mutex);
    cache().prefix.reset();
}

}  // namespace velmarinx
