/*
 * Keeps the program's variables in a locked map whose comparer decides whether case matters.
 * Single reads and writes take the map's mutex, while the prepend functions also hold the edit
 * lock across their read and write of PATH. The edit lock comes first, the map's mutex second.
 */
#include "platform/environment.hpp"

#include <algorithm>
#include <string>

namespace velmarinx {

// Two names are the same variable when neither sorts before the other, as "Path" and "PATH" do
// with case ignored. Bytes are compared unsigned, so non-ASCII ones sort after ASCII.
bool EnvironmentNameLess::operator()(std::string_view a, std::string_view b) const {
    if (!ignore_case) return a < b;
    auto fold = [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A')
                                    : static_cast<unsigned char>(c);
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return fold(x) < fold(y); });
}

SnapshotEnvironment::SnapshotEnvironment(std::map<std::string, std::string> variables, bool names_ignore_case)
    : variables_(EnvironmentNameLess{names_ignore_case}) {
    // emplace leaves an existing entry alone. With case ignored, "PATH" sorts before "Path" in the
    // source map, so its value stays.
    for (auto& [name, value] : variables)
        variables_.emplace(name, std::move(value));
}

std::optional<std::string> SnapshotEnvironment::get(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = variables_.find(name);
    if (it == variables_.end()) return std::nullopt;
    return it->second;
}

// get() takes the mutex itself; locking here as well would deadlock.
std::string SnapshotEnvironment::path() const {
    return get("PATH").value_or("");
}

void SnapshotEnvironment::set_path(std::string value) {
    std::lock_guard lock(mutex_);
    // An existing key keeps its spelling: a variable stored as "Path" gets the new value and is
    // still listed as "Path".
    variables_.insert_or_assign("PATH", std::move(value));
}

std::map<std::string, std::string> SnapshotEnvironment::snapshot() const {
    std::lock_guard lock(mutex_);
    return {variables_.begin(), variables_.end()};
}

std::shared_ptr<Environment> process_environment() {
    // Initialised once, at the first call, even when threads race to it.
    static const std::shared_ptr<Environment> environment =
        std::make_shared<SnapshotEnvironment>(read_process_environment());
    return environment;
}

void prepend_to_path(Environment& environment, std::string_view folder, char separator) {
    // The lock is not recursive, so the caller must not already hold it.
    auto lock = environment.lock_path_edits();
    environment.set_path(std::string(folder) + separator + environment.path());
}

bool prepend_to_path_unless_held(Environment& environment, std::string_view folder, char separator) {
    auto lock = environment.lock_path_edits();
    std::string path = environment.path();
    // With "/opt/ab" in PATH, "/opt/a" counts as held. An empty folder is always found, so it
    // changes nothing.
    if (path.find(folder) != std::string::npos) return false;
    environment.set_path(std::string(folder) + separator + path);
    return true;
}

}  // namespace velmarinx
