#include "run.hpp"

#include <array>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/context_builder.hpp"
#include "app/dispatch.hpp"
#include "app/window_context.hpp"
#include "commands/command_table.hpp"
#include "framework/application.hpp"
#include "framework/channel_secret.hpp"
#include "framework/embedded_assets.hpp"
#include "platform/process_exit.hpp"
#include "platform/secure_random.hpp"
#include "platform/startup_thread.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;
constexpr int kStartupFailure = 101;

[[noreturn]] void fail_startup(const std::string& line) {
    std::cerr << line << "\n";
    exit_process_now(kStartupFailure);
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
                context = build_window_context(std::move(assets));
            } catch (const std::exception& e) {
                context_failure = e.what();
            }
        });
    } catch (...) {
        context_failure = "unknown fault";
    }
    if (!started) fail_startup("unable to create thread with 8MiB stack: " + started.error());
    if (!context) fail_startup("failed to create the application context: " + context_failure);

    // The command channel's secret for this run; without a good random source the channel could
    // not tell the page's bridge from any other frame, so the program does not start.
    std::array<std::uint8_t, kChannelSecretBytes> random{};
    if (Result<void> filled = fill_secure_random(random); !filled)
        fail_startup("failed to create the application context: " + filled.error());
    context->channel_secret = lower_hex(random);
    random.fill(0);

    std::unique_ptr<CommandHandler> handler;
    try {
        handler = std::make_unique<Dispatcher>(build_command_context(), command_table());
    } catch (const std::exception& e) {
        fail_startup(std::string("failed to create the application context: ") + e.what());
    }

    std::string failure = run_application(std::move(*context), std::move(handler));
    fail_startup("failed to run the application: " + failure);
}

}  // namespace velmarinx
