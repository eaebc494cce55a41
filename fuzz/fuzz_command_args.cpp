// The arguments of a page's call as each kind of command reads them: a message the channel
// accepted, read against argument lists like the command table's.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/command_args.hpp"
#include "framework/bridge_message.hpp"
#include "fuzz_check.hpp"

namespace {

using velmarinx::ArgKind;
using velmarinx::ArgSpec;
using velmarinx::Json;

constexpr std::array<ArgSpec, 1> kUrl{{{"url", ArgKind::Text}}};
constexpr std::array<ArgSpec, 1> kLogs{{{"logs", ArgKind::TextList}}};
constexpr std::array<ArgSpec, 2> kInstall{{{"mirror", ArgKind::Text}, {"method", ArgKind::Text}}};
constexpr std::array<ArgSpec, 3> kUninstall{{{"uninstallVelmarin", ArgKind::Bool},
                                             {"uninstallNode", ArgKind::Bool},
                                             {"uninstallGit", ArgKind::Bool}}};
constexpr std::array<ArgSpec, 0> kNone{};

struct Command {
    std::string_view name;
    std::span<const ArgSpec> specs;
};

const std::array<Command, 5> kCommands{{
    {"open_url", kUrl},
    {"export_logs", kLogs},
    {"install_node", kInstall},
    {"uninstall_components", kUninstall},
    {"verify_node_npm", kNone},
}};

// Everything a command body may ask for after a successful read is there, with the value sent.
void check_read(const Command& command, const velmarinx::CommandPayload& payload) {
    auto read = velmarinx::read_args(command.name, command.specs, payload);
    if (!read.ok()) {
        FUZZ_CHECK(read.error().starts_with("invalid args `"));
        FUZZ_CHECK(Json::accept(velmarinx::error_envelope(read.error())));
        return;
    }
    for (const ArgSpec& spec : command.specs) {
        const Json& sent = std::get<Json>(payload).at(spec.key);
        switch (spec.kind) {
            case ArgKind::Text:
                FUZZ_CHECK(read.value().text(spec.key) == sent.get<std::string>());
                break;
            case ArgKind::Bool:
                FUZZ_CHECK(read.value().flag(spec.key) == sent.get<bool>());
                break;
            case ArgKind::TextList:
                FUZZ_CHECK(read.value().texts(spec.key) == sent.get<std::vector<std::string>>());
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view message(reinterpret_cast<const char*>(data), size);
    auto parsed = velmarinx::parse_bridge_call(message);
    const auto* call = std::get_if<velmarinx::BridgeCall>(&parsed);
    if (call == nullptr) return 0;

    for (const Command& command : kCommands) {
        check_read(command, velmarinx::CommandPayload{call->args});
        // A call with a byte payload instead: only commands that read nothing accept it.
        velmarinx::CommandPayload raw{velmarinx::RawPayload(data, data + size)};
        auto read = velmarinx::read_args(command.name, command.specs, raw);
        FUZZ_CHECK(read.ok() == (command.specs.size() == 0));
    }
    return 0;
}
