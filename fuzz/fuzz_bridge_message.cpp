// The page's messages as the window's channel receives them: any text the page can post.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "framework/bridge_message.hpp"
#include "fuzz_check.hpp"

using velmarinx::BridgeCall;
using velmarinx::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view message(reinterpret_cast<const char*>(data), size);
    auto parsed = velmarinx::parse_bridge_call(message);

    if (const auto* refusal = std::get_if<std::string>(&parsed)) {
        FUZZ_CHECK(!refusal->empty());
        // A refusal goes back to the page as an error envelope, which must stay JSON.
        FUZZ_CHECK(Json::accept(velmarinx::error_envelope(*refusal)));
        return 0;
    }
    const auto& call = std::get<BridgeCall>(parsed);
    FUZZ_CHECK(!call.name.empty());

    // The name is echoed back in the channel's refusals: whatever its bytes, the envelope is JSON
    // the page's script can read.
    FUZZ_CHECK(Json::accept(velmarinx::error_envelope("unknown command " + call.name)));
    // The arguments are answered or logged as JSON text; bytes that are not UTF-8 are replaced.
    std::string args_text = call.args.dump(-1, ' ', false, Json::error_handler_t::replace);
    FUZZ_CHECK(Json::accept(args_text));
    FUZZ_CHECK(Json::accept(velmarinx::value_envelope(args_text)));
    FUZZ_CHECK(Json::accept(velmarinx::event_message(call.name, size, args_text)));
    return 0;
}
