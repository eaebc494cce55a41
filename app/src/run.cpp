#include "run.hpp"

#include <iostream>
#include <optional>
#include <string>

#include "app/app_context.hpp"
#include "app/command_table.hpp"
#include "app/context_builder.hpp"
#include "app/dispatch.hpp"
#include "framework/embedded_assets.hpp"
#include "framework/gtk/application.hpp"
#include "platform/process_exit.hpp"
#include "platform/startup_thread.hpp"

namespace velmarinx {
namespace {

constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;
constexpr int kStartupFailure = 101;

[[noreturn]] void fail_startup(const std::string& line) {
    std::cerr << line << "\n";
    exit_process_now(kStartupFailure);
}

// The opener of the framework's plugin hands addresses to the same browser opener as our own
// commands (a recorder in a test build whose profile names one).
UrlOpener make_url_opener(const CommandContext& context) {
    return [browser = context.os.browser](const std::string& url) -> std::optional<std::string> {
        if (auto opened = browser->open(url); !opened) return "Failed to open browser: " + opened.error();
        return std::nullopt;
    };
}

}  // namespace

void run() {
    // The front end and its page hashes, compiled in; the context takes them over.
    AssetTable assets = embedded_asset_table();

    std::optional<AppContext> context;
    std::string context_failure;
    Result<void> started;
    try {
        started = run_on_thread_with_stack(kStartupStackBytes, "startup", [&] {
            try {
                context = build_app_context(std::move(assets));
            } catch (const std::exception& e) {
                context_failure = e.what();
            }
        });
    } catch (...) {
        context_failure = "unknown fault";
    }
    if (!started) fail_startup("unable to create thread with 8MiB stack: " + started.error());
    if (!context) fail_startup("failed to create the application context: " + context_failure);

    std::shared_ptr<const CommandContext> command_context;
    UrlOpener opener;
    try {
        command_context = build_command_context();
        opener = make_url_opener(*command_context);
    } catch (const std::exception& e) {
        fail_startup(std::string("failed to create the application context: ") + e.what());
    }

    auto dispatcher = std::make_shared<Dispatcher>(command_context, command_table());
    CommandHandler handler = [dispatcher](CommandRequest request) {
        return dispatcher->dispatch_command(std::move(request));
    };

    std::string failure = run_application(std::move(*context), std::move(handler), std::move(opener));
    fail_startup("failed to run the application: " + failure);
}

}  // namespace velmarinx
