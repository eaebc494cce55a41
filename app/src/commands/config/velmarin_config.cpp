#include "commands/config/velmarin_config.hpp"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "commands/toolkit/all_copies_lock.hpp"
#include "commands/toolkit/config_file.hpp"
#include "commands/toolkit/tools.hpp"
#include "platform/replace_file.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Saves of this process queue here first, then on the lock file, as every copy of the program does.
std::mutex config_writes;
constexpr std::string_view kLockFileName = "velmarin-config.lock";

// The model id an entry is stored under: "default" stands in for no model.
std::string model_id(const std::string& model) {
    return model.empty() ? "default" : model;
}

SortedJson provider_entry(const ProviderSettings& settings) {
    const std::string id = model_id(settings.model);
    SortedJson model = {
        {"contextWindow", 1000000},
        {"cost", {{"cacheRead", 0}, {"cacheWrite", 0}, {"input", 0}, {"output", 0}}},
        {"id", id},
        {"input", SortedJson::array({"text", "image"})},
        {"maxTokens", 64 * 1024},
        {"name", id},
        {"reasoning", false},
    };
    return {
        {"api", "openai-completions"},
        {"apiKey", settings.api_key},
        {"baseUrl", settings.base_url},
        {"models", SortedJson::array({std::move(model)})},
    };
}

// The object under `key` in `parent`, inserted empty when missing; null when the member is there
// but is not an object (null included).
SortedJson* object_member(SortedJson& parent, const char* key) {
    auto found = parent.find(key);
    if (found == parent.end()) return &(parent[key] = SortedJson::object());
    return found->is_object() ? &*found : nullptr;
}

// "line L, column C" of the byte at `offset` (both from 1, columns counted in bytes).
std::string position_of(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::string_view before = text.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - line_start + 1);
}

// The file's text: "{}" when there is no file, none with the reason when it cannot be read as
// UTF-8 text.
Result<std::string> read_config_text(const fs::path& file) {
    auto bytes = read_config_file(file);
    if (!bytes) return Failure{bytes.error()};
    if (!bytes.value()) return std::string("{}");
    if (!is_valid_utf8(*bytes.value()))
        return Failure{"Failed to read velmarin.json: the file is not UTF-8 text"};
    return std::move(*bytes.value());
}

}  // namespace

Result<SortedJson> parse_config_text(std::string_view text) {
    // The JSON reader would pass over a byte-order mark; the file must hold the value alone.
    if (text.starts_with(kByteOrderMark))
        return Failure{"unexpected byte-order mark at " + position_of(text, 0)};
    if (json_nests_deeper_than(text, kConfigNestingLimit))
        return Failure{"nested deeper than " + std::to_string(kConfigNestingLimit) + " levels"};
    try {
        return SortedJson::parse(text);
    } catch (const SortedJson::parse_error& error) {
        // The reader's own message quotes the text it last read; only the position is kept.
        const std::size_t offset = error.byte > 0 ? error.byte - 1 : 0;
        return Failure{"syntax error at " + position_of(text, offset)};
    } catch (const SortedJson::exception&) {
        // A number too large for the reader: its message quotes the number's text.
        return Failure{"a number is out of range"};
    }
}

Result<void> merge_provider(SortedJson& root, const ProviderSettings& settings) {
    if (!root.is_object()) return Failure{"Config is not an object"};
    SortedJson merged = root;
    SortedJson* models = object_member(merged, "models");
    if (models == nullptr) return Failure{"models is not an object"};
    SortedJson* providers = object_member(*models, "providers");
    if (providers == nullptr) return Failure{"providers is not an object"};
    (*providers)[settings.provider] = provider_entry(settings);

    SortedJson* agents = object_member(merged, "agents");
    if (agents == nullptr) return Failure{"agents is not an object"};
    SortedJson* defaults = object_member(*agents, "defaults");
    if (defaults == nullptr) return Failure{"defaults is not an object"};
    SortedJson* model = object_member(*defaults, "model");
    if (model == nullptr) return Failure{"model is not an object"};
    // No test for a slash here: the id is the provider's own name for the model.
    (*model)["primary"] = settings.provider + "/" + model_id(settings.model);

    root = std::move(merged);
    return {};
}

Result<std::string> config_file_text(const SortedJson& root) {
    try {
        return root.dump(2, ' ', /*ensure_ascii=*/false, SortedJson::error_handler_t::strict);
    } catch (const SortedJson::type_error&) {
        // The writer's message would show the bytes around the fault.
        return Failure{"Failed to serialize config: a text is not valid UTF-8"};
    }
}

Result<void> write_provider_config(const CommandContext& context, const ProviderSettings& settings) {
    auto home = velmarin_home_dir(context);
    if (!home) return Failure{home.error()};
    const fs::path folder = home.value();
    const fs::path file = folder / "velmarin.json";

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return Failure{"Failed to create config directory " + utf8_from_path(folder) + ": " + ec.message()};

    // Held from the read to the rename, so that a second save merges into the first one's file
    // instead of both starting from the same old one.
    auto lock =
        lock_all_copies(std::unique_lock<std::mutex>(config_writes), *context.os.folders, kLockFileName);
    if (!lock) return Failure{lock.error()};

    auto text = read_config_text(file);
    if (!text) return Failure{text.error()};
    auto root = parse_config_text(text.value());
    if (!root) return Failure{"Invalid velmarin.json: " + root.error()};
    SortedJson config = std::move(root).value();
    if (auto merged = merge_provider(config, settings); !merged) return merged;
    auto written = config_file_text(config);
    if (!written) return Failure{written.error()};

    // The file holds API keys: it is readable by this user alone, and it is replaced through a
    // fresh temporary file of its own, so a crash leaves the old file and never a half-written one.
    auto replaced =
        replace_file_in_steps(file, written.value(), fs::perms::owner_read | fs::perms::owner_write);
    if (!replaced) {
        const bool renaming = replaced.error().step == ReplaceStep::Rename;
        return Failure{std::string(renaming ? "Failed to rename" : "Failed to write") +
                       " velmarin.json.tmp: " + replaced.error().text};
    }
    return {};
}

}  // namespace velmarinx
