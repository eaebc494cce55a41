// velmarinx-invoke NAME [ARGS_JSON]
//
// Sends one call through the program's own dispatch and task path, without a window, and prints
// what the page would receive: one "event NAME PAYLOAD_JSON" line per event, then
// "ok VALUE_JSON" or "error ERROR_JSON". Exits 0 once the call is answered and no address it
// handed to the browser is still waiting to be fetched from this program.
#include <unistd.h>

#include <cstdio>
#include <future>
#include <iostream>
#include <mutex>
#include <string>

#include "app/context_builder.hpp"
#include "app/dispatch.hpp"
#include "commands/command_table.hpp"
#include "platform/program_arguments.hpp"

namespace {

using velmarinx::Json;

std::mutex g_output_mutex;

void print_line(const std::string& line) {
    std::lock_guard lock(g_output_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class PrintingSink final : public velmarinx::EventSink {
  public:
    void emit(std::string_view event, const Json& payload) override {
        print_line("event " + std::string(event) + " " +
                   payload.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
};

class PrintedReply final : public velmarinx::ReplyChannel {
  public:
    std::future<void> answered() { return done_.get_future(); }
    void succeed(std::string json_text) override { finish("ok " + json_text); }
    void fail(std::string error_text) override {
        finish("error " + Json(error_text).dump(-1, ' ', false, Json::error_handler_t::replace));
    }

  private:
    void finish(const std::string& line) {
        print_line(line);
        done_.set_value();
    }
    std::promise<void> done_;
};

[[noreturn]] void exit_now(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Detached command threads may still run; they are not waited for, as in the program.
    _exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = velmarinx::program_arguments(argc, argv);
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::cerr << "usage: velmarinx-invoke NAME [ARGS_JSON]\n";
        return 2;
    }
    Json args = Json::object();
    if (arguments.size() == 3) {
        args = Json::parse(arguments[2], nullptr, /*allow_exceptions=*/false);
        if (args.is_discarded()) {
            std::cerr << "velmarinx-invoke: ARGS_JSON is not valid JSON\n";
            return 2;
        }
    }

    std::shared_ptr<const velmarinx::CommandContext> context;
    try {
        context = velmarinx::build_command_context();
    } catch (const std::exception& e) {
        std::cerr << "failed to create the application context: " << e.what() << "\n";
        exit_now(101);
    }

    auto reply = std::make_shared<PrintedReply>();
    auto answered = reply->answered();
    velmarinx::Dispatcher dispatcher(context, velmarinx::command_table());
    velmarinx::CommandRequest request{arguments[1], std::move(args), std::make_shared<PrintingSink>(), reply};
    if (!dispatcher.dispatch(std::move(request))) reply->fail(velmarinx::command_not_found(arguments[1]));
    answered.wait();
    // A dashboard address is served to the browser by this process, for a bounded time: ending
    // at once would leave the browser nothing to fetch.
    context->os.browser->wait_for_hand_offs();
    exit_now(0);
}
