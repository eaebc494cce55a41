/*
 * Sets up a machine in a temporary folder, runs the invoke program in it and reports what the run
 * printed and changed. Each run first writes the profile from the defaults and the test's own
 * settings, then starts the program with an environment pointing to that profile. Tests compare
 * snapshots taken before and after a run, or scan the file texts, and split the printed output
 * with the free functions at the end.
 */
#include "reliability/linux/invoke_sandbox.hpp"

#include <sys/stat.h>

#include <atomic>
#include <system_error>

#include "testing/busy_machine.hpp"
#include "testing/fixture_server.hpp"
#include "testing/linux/run_program.hpp"

namespace velmarinx::testing {
namespace {

namespace fs = std::filesystem;

std::string describe_entry(const fs::directory_entry& entry) {
    struct stat info {};
    // lstat looks at a link itself instead of what it points to, so a retargeted or dangling link
    // shows up as such. An entry that vanished since it was listed becomes "gone".
    if (::lstat(entry.path().c_str(), &info) != 0) return "gone";
    // The permission bits are printed in decimal, so mode 0755 reads as 493.
    const std::string mode = std::to_string(info.st_mode & 07777);
    if (S_ISLNK(info.st_mode)) return "link " + fs::read_symlink(entry.path()).string();
    if (S_ISDIR(info.st_mode)) return "folder " + mode;
    return "file " + mode + " " + read_file(entry.path());
}

}  // namespace

InvokeSandbox::InvokeSandbox() {
    // The installers unpack with the system's tar and xz; nothing else of the system is on PATH.
    for (const char* tool : {"tar", "xz"})
        fs::create_symlink(fs::path("/usr/bin") / tool, fake.bin_dir() / tool);
    fs::create_directories(root / "tmp");
    write_file(root / "etc/environment", "PATH=\"/usr/bin:/bin\"\n");
    put_old_node();
    write_file(config_file(), old_config_text());
    // ${PATH} is written literally, leaving it to whoever reads the file to expand it.
    write_file(user_path_file(), "PATH=" + (node_folder() / "bin").string() + ":${PATH}\n");
}

void InvokeSandbox::prepare_velmarin_install() {
    // Where the program finds them first, ahead of the machine's PATH it reads again: npm beside
    // the portable Node.js, Git in the portable Git's folder.
    write_tool(node_folder() / "bin", "npm", "exec '" + (fake.bin_dir() / "npm").string() + "' \"$@\"\n");
    write_tool(home() / ".local/share/Programs/MinGit/cmd", "git", "echo 'git version 2.39.0'\n");
    fake.on("npm --version", {{"stdout", "10.9.0\n"}});
    fake.on("npm install", Json::object());
    // This overrides the 0.05 that write_profile would otherwise use.
    profile["timeScale"] = 1.0;
    // The assignment replaces the whole endpoints object, so a test that wants further endpoints
    // must add them after this call.
    profile["endpoints"] = {{"githubProbe", "http://127.0.0.1:" + std::to_string(closed_port())},
                            {"githubProxyPrefixes", Json::array()}};
}

void InvokeSandbox::put_old_node() const {
    write_tool(node_folder() / "bin", "node", "echo v20.0.0\n");
    write_file(node_folder() / "old-marker", "old");
}

// Besides the marker and the old version text, neither the staging nor the retired folder may
// remain next to the install. A replacement that was rolled back but left one of them behind
// counts as not intact.
bool InvokeSandbox::old_node_intact() const {
    std::error_code ignored;
    return fs::exists(node_folder() / "old-marker", ignored) &&
           read_file(node_folder() / "bin/node").find("v20.0.0") != std::string::npos &&
           !fs::exists(node_folder().parent_path() / ".nodejs-staging", ignored) &&
           !fs::exists(node_folder().parent_path() / ".nodejs-retired", ignored);
}

const std::string& InvokeSandbox::old_config_text() {
    static const std::string text =
        "{\n  \"gateway\": {\"auth\": {\"token\": \"old-token\"}},\n"
        "  \"models\": {\"providers\": {\"old\": {\"apiKey\": \"sk-old\", \"baseUrl\": "
        "\"https://old\"}}}\n}\n";
    return text;
}

void InvokeSandbox::write_profile() const {
    // Limits a child must finish its work within keep what a busy machine needs; a test that runs
    // a limit out sets the floor to 0 or takes the floor's time.
    Json written = {{"timeScale", 0.05},
                    {"limitFloorMs", testing::kBusyMachineFloor.count()},
                    {"gatewayPort", port},
                    {"machineEnvironmentFile", (root / "etc/environment").string()}};
    // Settings of the test are applied last and replace a default with the same key as a whole,
    // without merging nested objects.
    for (const auto& [key, value] : profile.items())
        written[key] = value;
    // Whole or not at all: copies started side by side read it while the next one writes it.
    static std::atomic<int> serial{0};
    // The counter gives each write in this process its own partial file, so threads never share
    // one. Renaming within the same folder then swaps the profile in a single step.
    const fs::path partial = root / ("profile.json." + std::to_string(++serial));
    write_file(partial, written.dump());
    fs::rename(partial, root / "profile.json");
}

ProgramRun InvokeSandbox::invoke(const std::string& command, const Json& args,
                                 const std::vector<std::string>& prefix) {
    return invoke_text(command, args.dump(), prefix);
}

ProgramRun InvokeSandbox::invoke_text(const std::string& command, const std::string& args_text,
                                      const std::vector<std::string>& prefix) {
    write_profile();
    auto env = program_environment(root / "profile.json");
    if (prefix.empty()) return run_program(testing::kInvoke, {command, args_text}, env);
    // The first prefix word is the program to start and the others come before the invoke path. A
    // prefix of sh, -c, script, sh thus hands the script the invoke path, the command and the JSON
    // text as its arguments.
    std::vector<std::string> words(prefix.begin() + 1, prefix.end());
    words.insert(words.end(), {testing::kInvoke, command, args_text});
    return run_program(prefix.front(), words, env);
}

std::map<std::string, std::string> InvokeSandbox::snapshot() const {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root.path(), error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        // The profile is rewritten by each run, so including it would make snapshots differ
        // without the program having touched anything.
        if (it->path() == root / "profile.json") continue;
        entries[fs::relative(it->path(), root.path()).string()] = describe_entry(*it);
    }
    return entries;
}

std::map<std::string, std::string> InvokeSandbox::file_texts(const std::vector<fs::path>& skip) const {
    std::map<std::string, std::string> texts;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root.path(), error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        const fs::path& path = it->path();
        // Paths are compared exactly, so a skipped folder must also be closed to the walk below,
        // or the files inside it would still be collected.
        bool skipped = path == fake.state_dir() || path == root / "profile.json";
        for (const fs::path& other : skip)
            skipped = skipped || path == other;
        if (skipped) {
            if (it->is_directory(error)) it.disable_recursion_pending();
            continue;
        }
        // is_regular_file follows links, so the second test is what keeps a link to a file out.
        if (it->is_regular_file(error) && !it->is_symlink(error)) texts[path.string()] = read_file(path);
    }
    return texts;
}

// A final line end adds no empty line: "a\nb" and "a\nb\n" both give two lines. Empty lines in
// between are kept, and empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
        lines.push_back(text.substr(start, at - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string> event_lines(const ProgramRun& run) {
    std::vector<std::string> events;
    for (const std::string& line : lines_of(run.out))
        if (line.starts_with("event ")) events.push_back(line);
    return events;
}

// The answer is taken as the last printed line, and a run that printed nothing gives an empty
// string.
std::string answer_line(const ProgramRun& run) {
    auto lines = lines_of(run.out);
    return lines.empty() ? std::string() : lines.back();
}

}  // namespace velmarinx::testing
