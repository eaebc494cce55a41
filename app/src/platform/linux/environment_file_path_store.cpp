#include <fstream>
#include <sstream>
#include <system_error>
#include <variant>

#include "platform/linux/environment_file_path_store.hpp"
#include "platform/replace_file.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

// The file's content, or what to report when there is none to read.
std::variant<std::string, StoredPath::State> read_environment_file(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return ec ? StoredPath::State::Unreadable : StoredPath::State::Missing;
    if (!std::filesystem::is_regular_file(file, ec)) return StoredPath::State::Unreadable;
    std::ifstream in(file, std::ios::binary);
    if (!in) return StoredPath::State::Unreadable;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return StoredPath::State::Unreadable;
    return text.str();
}

// What the session file's content stores.
StoredPath user_path_in(const std::string& content) {
    if (!is_valid_utf8(content)) return {StoredPath::State::Unreadable, {}};
    // The session's reader takes nothing from a file with a NUL byte.
    if (content.find('\0') != std::string::npos) return {StoredPath::State::Unreadable, {}};
    auto span = find_path_line(content);
    if (!span) return {StoredPath::State::Missing, {}};
    auto entries = entries_from_user_path_line(content.substr(span->start, span->length));
    if (!entries) return {StoredPath::State::Unreadable, {}};
    return {StoredPath::State::Present, *entries};
}

// The first line of /etc/environment that assigns PATH. pam_env reads that file line by line,
// not by the session's environment.d rules.
std::optional<LineSpan> find_machine_path_line(std::string_view content) {
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = content.size();
        std::size_t text = content.find_first_not_of(" \t", start);
        if (text < end && content.substr(text, end - text).starts_with("PATH="))
            return LineSpan{text, end - text};
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

EnvironmentFilePathStore::EnvironmentFilePathStore(std::shared_ptr<const KnownFolders> folders,
                                                   std::filesystem::path machine_file)
    : folders_(std::move(folders)), machine_file_(std::move(machine_file)) {}

std::optional<std::filesystem::path> EnvironmentFilePathStore::user_file() const {
    auto config = folders_->config_dir();
    if (!config) return std::nullopt;
    return *config / "environment.d" / "60-velmarinx.conf";
}

StoredPath EnvironmentFilePathStore::read_user_path() const {
    auto file = user_file();
    if (!file) return {StoredPath::State::Unreadable, {}};
    auto read = read_environment_file(*file);
    if (auto* state = std::get_if<StoredPath::State>(&read)) return {*state, {}};
    return user_path_in(std::get<std::string>(read));
}

Result<void> EnvironmentFilePathStore::write_user_path(const std::string& entries) {
    auto file = user_file();
    if (!file) return Failure{"the user's configuration folder is unknown"};
    auto line = user_path_line(entries);
    if (!line) return Failure{line.error()};

    // The file's other lines are the user's: they are kept, so the file is read first, and one
    // whose PATH line is not ours is left alone.
    std::string content;
    auto read = read_environment_file(*file);
    if (auto* state = std::get_if<StoredPath::State>(&read)) {
        if (*state == StoredPath::State::Unreadable)
            return Failure{utf8_from_path(*file) + " could not be read"};
    } else {
        content = std::move(std::get<std::string>(read));
        if (user_path_in(content).state == StoredPath::State::Unreadable)
            return Failure{utf8_from_path(*file) + " is not in the form this program writes"};
    }

    std::error_code ec;
    std::filesystem::create_directories(file->parent_path(), ec);
    if (ec) return Failure{ec.message()};
    // Replaced in one step, so a session never reads half a file. 0644, as a user's environment.d
    // files have: the session reads it as the user, and it holds folder names, nothing secret.
    auto updated = with_user_path_line(content, *line);
    if (!updated) return Failure{utf8_from_path(*file) + " is not in the form this program writes"};
    return replace_file(*file, *updated, std::filesystem::perms(0644));
}

StoredPath EnvironmentFilePathStore::read_machine_path() const {
    auto read = read_environment_file(machine_file_);
    if (auto* state = std::get_if<StoredPath::State>(&read)) return {*state, {}};
    std::string content = lossy_utf8(std::get<std::string>(read));
    auto span = find_machine_path_line(content);
    if (!span) return {StoredPath::State::Missing, {}};
    std::string value = content.substr(span->start + 5, span->length - 5);
    // pam_env takes the value in double quotes when they surround it.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return {StoredPath::State::Present, value};
}

}  // namespace velmarinx
