#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/command_spec.hpp"
#include "app/context.hpp"
#include "app/dispatch.hpp"
#include "framework/command_handler.hpp"

namespace velmarinx {

// The program as the framework sees it: the page's calls of our commands go to the dispatcher,
// the opener's addresses to the same browser opener as our own commands (a recorder in a test
// build whose profile names one), and closing the window ends the process.
class AppCommandHandler final : public CommandHandler {
  public:
    AppCommandHandler(std::shared_ptr<const CommandContext> context, std::span<const CommandSpec> table);

    bool dispatch(CommandRequest request) override;
    std::optional<std::string> open_url(const std::string& url) override;
    // Running command tasks are not waited for.
    [[noreturn]] void window_closed() override;

  private:
    std::shared_ptr<const CommandContext> context_;
    Dispatcher dispatcher_;
};

}  // namespace velmarinx
