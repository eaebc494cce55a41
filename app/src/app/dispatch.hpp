#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/command_spec.hpp"
#include "app/context.hpp"
#include "app/task_threads.hpp"
#include "framework/command_handler.hpp"
#include "framework/command_request.hpp"

namespace velmarinx {

// The program as the framework sees it. Hands each accepted call of our own commands to a task
// of its own. Nothing queues or serialises calls: every task runs at once on a detached thread
// of its own (one left waiting by an ended task, or a new one), and dispatch never waits for
// one. The opener's addresses go to the same browser opener as our own commands (a recorder in
// a test build whose profile names one), and closing the window ends the process.
class Dispatcher final : public CommandHandler {
  public:
    Dispatcher(std::shared_ptr<const CommandContext> context, std::span<const CommandSpec> table);

    // True when the name is one of the table's and its task was started. False when the name is
    // unknown; the request is then dropped unanswered and the caller answers with
    // command_not_found (the framework's text, so the window and the invoke harness agree).
    bool dispatch(CommandRequest request) override;
    std::optional<std::string> open_url(const std::string& url) override;
    // Running command tasks are not waited for.
    [[noreturn]] void window_closed() override;

  private:
    std::shared_ptr<const CommandContext> context_;
    std::span<const CommandSpec> table_;
    TaskThreads threads_;
};

}  // namespace velmarinx
