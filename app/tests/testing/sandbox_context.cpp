/*
 * Builds a command context over a sandboxed environment, then replaces single parts of its OS
 * layer with ones a test can inspect.
 */
#include "testing/sandbox_context.hpp"

#include "testing/temp_dir.hpp"

namespace velmarinx::testing {

CommandContext sandbox_context(const std::filesystem::path& root, const std::string& path) {
    CommandContext context;
    context.os = make_os_layer(sandbox_environment(root, path), root / "etc/environment");
    context.os.browser = std::make_shared<RecordingBrowser>(root / "opened-urls.txt");
    return context;
}

std::shared_ptr<ScriptedProcesses> script_processes(CommandContext& context) {
    auto processes = std::make_shared<ScriptedProcesses>(context.os.environment);
    // Context and caller share this one runner, so rules added later apply too.
    context.os.processes = processes;
    return processes;
}

}  // namespace velmarinx::testing
