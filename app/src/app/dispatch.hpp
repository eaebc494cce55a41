#pragma once

#include <memory>
#include <span>

#include "app/command_request.hpp"
#include "app/command_spec.hpp"
#include "app/context.hpp"
#include "app/task_threads.hpp"
#include "framework/command_handler.hpp"

namespace velmarinx {

// Hands each accepted call of our own commands to a task of its own. Nothing queues or
// serialises calls: every task runs at once on a detached thread of its own (one left waiting
// by an ended task, or a new one), and dispatch never waits for one.
class Dispatcher {
  public:
    Dispatcher(std::shared_ptr<const CommandContext> context, std::span<const CommandSpec> table);

    // True when the name is one of the table's and its task was started. False when the name is
    // unknown; the request is then dropped unanswered and the caller answers with
    // command_not_found (the framework's text, so the window and the invoke harness agree).
    bool dispatch_command(CommandRequest request);

  private:
    std::shared_ptr<const CommandContext> context_;
    std::span<const CommandSpec> table_;
    TaskThreads threads_;
};

}  // namespace velmarinx
