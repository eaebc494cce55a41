/*
 * Runs one command from payload to reply. Arguments are read first, the body runs only if that
 * succeeds, and its outcome is serialised before being sent. Failures and exceptions along the way
 * end as an error text through the same AnswerOnce.
 */
#include "app/command_task.hpp"

#include <exception>
#include <string>
#include <utility>

namespace velmarinx {
namespace {

// Makes sure a call is answered exactly once: later answers are dropped, and a call that was
// never answered is failed when the task lets go of it.
class AnswerOnce {
  public:
    explicit AnswerOnce(std::shared_ptr<ReplyChannel> channel) : channel_(std::move(channel)) {}
    AnswerOnce(const AnswerOnce&) = delete;
    AnswerOnce& operator=(const AnswerOnce&) = delete;
    ~AnswerOnce() {
        // A backstop for a path that leaves without answering, so the caller is not left waiting.
        if (!answered_) fail("Internal error: the command ended without an answer");
    }

    void succeed(std::string json_text) {
        // The flag is set before the channel is called, so if the channel throws, the later
        // attempt to fail the call is dropped.
        if (std::exchange(answered_, true)) return;
        if (channel_) channel_->succeed(std::move(json_text));
    }
    void fail(std::string error_text) {
        if (std::exchange(answered_, true)) return;
        if (channel_) channel_->fail(std::move(error_text));
    }

  private:
    std::shared_ptr<ReplyChannel> channel_;
    bool answered_ = false;
};

void answer_with(AnswerOnce& answer, const Outcome& outcome) {
    if (!outcome.ok()) {
        answer.fail(outcome.error());
        return;
    }
    std::string text;
    // Serialising can throw, for instance on text that is not valid UTF-8. Doing it before succeed
    // leaves the call unanswered at that point, so it can still be failed.
    try {
        text = outcome.value().dump();
    } catch (const std::exception& e) {
        answer.fail(e.what());
        return;
    }
    answer.succeed(std::move(text));
}

}  // namespace

void run_command_task(const CommandSpec& spec, const CommandContext& context, CommandRequest request) {
    // Declared outside the try block so that the catch handlers can still answer through it.
    AnswerOnce answer(std::move(request.reply));
    try {
        Result<CommandArgs> read = read_args(spec.name, spec.args, request.payload);
        if (!read.ok()) {
            answer.fail(read.error());
            return;
        }
        // Stands in when the request has no window, so a body can send events without testing for
        // one.
        NullEventSink no_window;
        EventSink& window = request.window ? *request.window : no_window;
        answer_with(answer, spec.body(CommandCall{context, read.value(), window}));
    } catch (const std::exception& e) {
        answer.fail(std::string("Internal error: ") + e.what());
    } catch (...) {
        answer.fail("Internal error: unknown exception");
    }
}

}  // namespace velmarinx
