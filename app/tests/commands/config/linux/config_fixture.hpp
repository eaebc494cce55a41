#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/config/config_commands.hpp"
#include "testing/command_call.hpp"
#include "testing/linux/gateway_fixture.hpp"

namespace velmarinx::testing {

// Values that a shell or a command processor would take apart: blanks, quotes, operators,
// variable references and line breaks. Each must reach Velmarin as one unchanged argument.
inline const std::string kHostileKey = "sk-\"key\" 'with' & % ^ | < > ` $(id) ;\n%PATH% !x! \\ \t\u00e9";
inline const std::string kHostileSecret = "secret & \"quoted\" %APPDATA% $HOME `id` | more\r\nnext";

// The provider and Feishu commands against the fake Velmarin command line, with everything the
// commands wrote to standard error captured for the leak checks.
class ConfigFixture : public GatewayFixture {
  protected:
    Outcome call(Outcome (*body)(const CommandCall&),
                 std::vector<std::pair<std::string, ArgValue>> args = {}) {
        ::testing::internal::CaptureStderr();
        Outcome outcome = call_body(body, context(scale, floor), std::move(args));
        standard_error += ::testing::internal::GetCapturedStderr();
        return outcome;
    }

    Outcome configure(const std::string& provider, const std::string& key, const std::string& base_url,
                      const std::string& model) {
        return call(configure_api,
                    {{"provider", provider}, {"apiKey", key}, {"baseUrl", base_url}, {"model", model}});
    }

    // The arguments of each of the fake's velmarin calls, as they arrived.
    std::vector<std::vector<std::string>> velmarin_argv() const {
        std::vector<std::vector<std::string>> all;
        for (const auto& c : fake.velmarin_calls())
            all.push_back(c.argv);
        return all;
    }

    // The time limits' scale the commands run with.
    double scale = 0.5;
    // The shortest a limit gets: kLimitsRunOut for a test whose child never ends.
    std::chrono::milliseconds floor = kBusyMachineFloor;
    std::string standard_error;
};

}  // namespace velmarinx::testing
