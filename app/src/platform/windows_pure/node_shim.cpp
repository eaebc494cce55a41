#include "platform/windows_pure/node_shim.hpp"

#include "support/text.hpp"

namespace velmarinx::windows {
namespace {

// A path below the shim's folder: no parent part, drive, variable or line break.
bool stays_below(std::string_view script) {
    if (script.empty() || script.find_first_of(":%!\r\n\"") != std::string_view::npos) return false;
    if (script.front() == '\\' || script.front() == '/') return false;
    std::size_t start = 0;
    while (start <= script.size()) {
        auto end = script.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = script.size();
        if (script.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::optional<std::string> shim_script(std::string_view shim_file_name, std::string_view shim_text) {
    const std::string name = lower_ascii(shim_file_name);
    if (name == "npm.cmd") return std::string("node_modules\\npm\\bin\\npm-cli.js");
    if (name == "npx.cmd") return std::string("node_modules\\npm\\bin\\npx-cli.js");

    // The last script named wins: npm's shims name node.exe first and the script on their last line.
    std::optional<std::string> last;
    std::size_t last_at = 0;
    for (std::string_view marker : {std::string_view("\"%dp0%\\"), std::string_view("\"%~dp0\\")}) {
        for (auto at = shim_text.find(marker); at != std::string_view::npos;
             at = shim_text.find(marker, at + 1)) {
            const auto start = at + marker.size();
            const auto end = shim_text.find('"', start);
            if (end == std::string_view::npos) break;
            const std::string script(shim_text.substr(start, end - start));
            const std::string lower = lower_ascii(script);
            // node.exe beside the shim is the program, not its script.
            if (lower == "node.exe" || lower == "node") continue;
            if (last && at < last_at) continue;
            last_at = at;
            last = script;
        }
    }
    if (!last || !stays_below(*last)) return std::nullopt;
    return last;
}

}  // namespace velmarinx::windows
