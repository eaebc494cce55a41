#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reliability/linux/invoke_sandbox.hpp"
#include "support/url_escaping.hpp"
#include "testing/fixture_server.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using testing::eventually;

// Texts a shell (sh or cmd) would read as commands, each of which would create `canary`. The
// tools are named by their full paths: the program's PATH holds only the fake's programs.
std::vector<std::string> corpus(const fs::path& canary) {
    const std::string touch = "/usr/bin/touch " + canary.string();
    return {
        "$(" + touch + ")",
        "`" + touch + "`",
        "x; " + touch,
        "x && " + touch,
        "x | " + touch,
        "x\n" + touch,
        "'; " + touch + "; '",
        "\"; " + touch + "; \"",
        "x > " + canary.string(),
        "x & " + touch + " & ^& %COMSPEC% /c %PATH% !x!",
        "-e " + touch,
        "--help",
        "${HOME} ~ * ? [a] {a,b}",
        "ключ 🔑\tß \\ \"",
        // The same without blanks, as an address holds them: the shell reads ${IFS} as a blank.
        "$(/usr/bin/touch${IFS}" + canary.string() + ")",
        "`/usr/bin/touch${IFS}" + canary.string() + "`",
        ";/usr/bin/touch${IFS}" + canary.string(),
        "x&&/usr/bin/touch${IFS}" + canary.string() + "&",
        "x|/usr/bin/touch${IFS}" + canary.string(),
        "x>" + canary.string(),
        "'\"'%COMSPEC%^&/usr/bin/touch${IFS}" + canary.string() + "^&%PATH%!x!",
        "?q=$(/usr/bin/touch${IFS}" + canary.string() + ")&r=`x`;%00%0a#$$",
    };
}

// What the program answers for a registry address it does not hand to npm.
const std::string kInvalidMirror =
    "Invalid npm registry mirror: expected an http:// or https:// address without spaces or control "
    "characters.";

// Where a value must arrive.
enum class Arrival {
    VelmarinWord,   // the word after `flag` in one of the fake's velmarin calls
    RegistryWord,   // the registry of the fake npm's install, through its environment alone, unless
                    // refused as an address
    ProviderEntry,  // a provider of that name in the configuration file
    BrowserWord,    // the browser's one argument
    DownloadLine,   // the installer's download address, in its log line
    AnsweredOnly,   // only that nothing ran: the value goes nowhere a shell could see it
};

struct Route {
    std::string label;
    std::string command;
    Json (*args)(const std::string& value, const std::string& base);
    Arrival arrival;
    std::string flag;  // for VelmarinWord
};

Json custom_provider(const std::string& key, const std::string& base, const std::string& model) {
    return {{"provider", "deepseek"}, {"apiKey", key}, {"baseUrl", base}, {"model", model}};
}

class InjectionCorpus : public testing::InvokeSandbox, public ::testing::WithParamInterface<Route> {
  protected:
    fs::path canary() const { return root / "canary"; }
    fs::path browser_record() const { return root / "browser-argv"; }

    void SetUp() override {
        // A browser that records its arguments, NUL-separated, once it has them all.
        testing::write_tool(fake.bin_dir(), "xdg-open",
                            "printf '%s\\0' \"$@\" > '" + browser_record().string() + ".tmp'\n/usr/bin/mv '" +
                                browser_record().string() + ".tmp' '" + browser_record().string() + "'\n");
        // The provider entry only lands in the file when the onboarding fails.
        if (GetParam().arrival == Arrival::ProviderEntry) fake.on("onboard", {{"exit", 3}});
        if (GetParam().arrival == Arrival::RegistryWord) prepare_velmarin_install();
    }

    std::vector<std::string> browser_words() const {
        std::vector<std::string> words;
        std::string text = testing::read_file(browser_record());
        for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
            words.push_back(text.substr(start, end - start));
        return words;
    }

    // Whether the fake npm's install was given `registry` in its environment, and no registry on
    // its command line, where every local user could read it.
    bool fake_npm_install_got_registry(const std::string& registry) const {
        for (const auto& call : fake.calls()) {
            if (call.name != "npm" || call.argv.empty() || call.argv.front() != "install") continue;
            for (const auto& word : call.argv)
                if (word == "--registry" || word.starts_with("--registry=")) return false;
            if (call.registry == registry) return true;
        }
        return false;
    }

    // The fake's record of its calls as it stands, for a failure's message.
    std::string calls_text() const { return testing::read_file(fake.state_dir() / "calls.jsonl"); }

    // Whether a call of the fake's `program` had `value` as the word after `flag`.
    bool fake_got(const std::string& program, const std::string& flag, const std::string& value) const {
        for (const auto& call : fake.calls())
            for (std::size_t i = 0; call.name == program && i + 1 < call.argv.size(); ++i)
                if (call.argv[i] == flag && call.argv[i + 1] == value) return true;
        return false;
    }
};

TEST_P(InjectionCorpus, ArrivesUnchangedAsOneArgumentAndRunsNothing) {
    const Route& route = GetParam();
    const std::string base = "http://127.0.0.1:" + std::to_string(testing::closed_port());
    for (const std::string& value : corpus(canary())) {
        SCOPED_TRACE(value);
        fs::remove(browser_record());
        const std::size_t calls_before = fake.calls().size();
        const auto before = snapshot();
        auto run = invoke(route.command, route.args(value, base));
        EXPECT_EQ(run.exit_code, 0) << run.err;
        switch (route.arrival) {
            case Arrival::VelmarinWord:
                EXPECT_EQ(testing::answer_line(run), "ok null") << run.out << run.err;
                EXPECT_TRUE(fake_got("velmarin", route.flag, value)) << run.out << run.err << calls_text();
                break;
            case Arrival::RegistryWord: {
                const std::string mirror = route.args(value, base)["mirror"];
                if (mirror.find_first_of(" \t\n") != std::string::npos) {
                    // Refused before anything ran: the answer alone, no call, nothing touched.
                    EXPECT_EQ(run.out, "error " + Json(kInvalidMirror).dump() + "\n");
                    EXPECT_EQ(fake.calls().size(), calls_before);
                    EXPECT_EQ(snapshot(), before);
                    break;
                }
                EXPECT_EQ(testing::answer_line(run), R"(ok {"version":"2026.3.1"})") << run.out << run.err;
                EXPECT_TRUE(fake_npm_install_got_registry(mirror)) << run.out << run.err << calls_text();
                auto events = testing::event_lines(run);
                const std::string shown =
                    "event velmarin-install-log " + Json("Using npm registry: " + mirror).dump();
                EXPECT_NE(std::find(events.begin(), events.end(), shown), events.end()) << run.out;
                break;
            }
            case Arrival::ProviderEntry: {
                EXPECT_EQ(testing::answer_line(run), "ok null") << run.out << run.err;
                Json config = Json::parse(testing::read_file(config_file()));
                EXPECT_TRUE(config["models"]["providers"].contains(value)) << config.dump();
                EXPECT_EQ(config["agents"]["defaults"]["model"]["primary"], value + "/default");
                break;
            }
            case Arrival::BrowserWord:
                EXPECT_EQ(testing::answer_line(run), "ok null") << run.out << run.err;
                ASSERT_TRUE(eventually([&] { return fs::exists(browser_record()); }));
                // One word, escaped as every address handed to the browser is (the escaping has a
                // table of its own): nothing in it ends the argument or reaches a shell.
                EXPECT_EQ(browser_words(), std::vector<std::string>{escape_outside_url_characters(
                                               "https://example.invalid/?q=" + value)});
                break;
            case Arrival::DownloadLine: {
                const std::string line =
                    "event node-install-log " + Json("Node.js download URL: " + base + "/" + value +
                                                     "/v22.22.0/node-v22.22.0-linux-x64.tar.xz")
                                                    .dump();
                auto events = testing::event_lines(run);
                EXPECT_NE(std::find(events.begin(), events.end(), line), events.end()) << run.out;
                EXPECT_TRUE(old_node_intact());
                break;
            }
            case Arrival::AnsweredOnly:
                EXPECT_FALSE(testing::answer_line(run).empty()) << run.out << run.err;
                break;
        }
        EXPECT_FALSE(fs::exists(canary()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    UserValues, InjectionCorpus,
    ::testing::Values(
        Route{"api_key", "configure_api",
              [](const std::string& v, const std::string&) { return custom_provider(v, "https://x", "m"); },
              Arrival::VelmarinWord, "--custom-api-key"},
        Route{"base_url", "configure_api",
              [](const std::string& v, const std::string&) { return custom_provider("sk-1", v, "m"); },
              Arrival::VelmarinWord, "--custom-base-url"},
        Route{
            "model", "configure_api",
            [](const std::string& v, const std::string&) { return custom_provider("sk-1", "https://x", v); },
            Arrival::VelmarinWord, "--custom-model-id"},
        Route{"provider", "configure_api",
              [](const std::string& v, const std::string&) {
                  return Json{{"provider", v}, {"apiKey", "sk-1"}, {"baseUrl", "https://x"}, {"model", ""}};
              },
              Arrival::ProviderEntry, ""},
        Route{"app_id", "configure_feishu",
              [](const std::string& v, const std::string&) {
                  return Json{{"appId", v}, {"appSecret", "s"}};
              },
              Arrival::VelmarinWord, "channels.feishu.appId"},
        Route{"app_secret", "configure_feishu",
              [](const std::string& v, const std::string&) {
                  return Json{{"appId", "cli_1"}, {"appSecret", v}};
              },
              Arrival::VelmarinWord, "channels.feishu.appSecret"},
        Route{"open_url", "open_url",
              [](const std::string& v, const std::string&) {
                  return Json{{"url", "https://example.invalid/?q=" + v}};
              },
              Arrival::BrowserWord, ""},
        Route{"node_mirror", "install_node",
              [](const std::string& v, const std::string& base) {
                  return Json{{"mirror", base + "/" + v}, {"method", "direct"}};
              },
              Arrival::DownloadLine, ""},
        Route{"npm_mirror", "install_velmarin",
              [](const std::string& v, const std::string& base) {
                  return Json{{"mirror", base + "/" + v}};
              },
              Arrival::RegistryWord, ""},
        Route{"latency_url", "test_mirror_latency",
              [](const std::string& v, const std::string& base) {
                  return Json{{"url", "https" + base.substr(4) + "/" + v}};
              },
              Arrival::AnsweredOnly, ""},
        Route{"connection_model", "test_api_connection",
              [](const std::string& v, const std::string& base) {
                  return Json{{"baseUrl", base + "/" + v}, {"apiKey", "sk-1"}, {"model", v}};
              },
              Arrival::AnsweredOnly, ""},
        Route{"check_id", "check_environment",
              [](const std::string& v, const std::string&) {
                  return Json{{"checkId", v}};
              },
              Arrival::AnsweredOnly, ""},
        Route{"export_logs", "export_logs",
              [](const std::string& v, const std::string&) {
                  return Json{{"logs", {v, v}}};
              },
              Arrival::AnsweredOnly, ""}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
