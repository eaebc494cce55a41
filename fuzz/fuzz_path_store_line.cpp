// The user Path file's line, both ways: entries written then read back, and lines found in a
// user's file read then written again.
//
// Input: the entries to write; or, when it holds a NUL byte, the file's current content before
// the first NUL and the entries after it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "platform/linux/environment_file_path_store.hpp"
#include "session_environment_model.hpp"
#include "support/text.hpp"

namespace {

using namespace velmarinx;

constexpr std::string_view kUsualFile =
    "# Set by the user\nEDITOR=vim\nPATH=/home/u/.local/bin:${PATH}\nLANG=en_US.UTF-8\n";

constexpr std::string_view kInherited = "<inherited>";

// The entries a file's content hands out, as the store reads them.
std::optional<std::string> entries_in(std::string_view content) {
    auto span = find_path_line(content);
    if (!span) return std::nullopt;
    return entries_from_user_path_line(std::string(content.substr(span->start, span->length)));
}

// The PATH a session makes of stored entries.
std::string session_path(std::string_view entries) {
    if (entries.empty()) return std::string(kInherited);
    return std::string(entries) + ":" + std::string(kInherited);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view content = kUsualFile;
    std::string_view entries = input;
    if (std::size_t nul = input.find('\0'); nul != std::string_view::npos) {
        content = input.substr(0, nul);
        entries = input.substr(nul + 1);
    }

    // Written, then read back: the same entries, in the file as on the line alone.
    if (auto line = user_path_line(std::string(entries))) {
        FUZZ_CHECK(entries_from_user_path_line(*line) == std::string(entries));
        // Refused only where the user's last line would swallow it.
        if (auto updated = with_user_path_line(content, *line)) {
            FUZZ_CHECK(entries_in(*updated) == std::string(entries));
            FUZZ_CHECK(session_model::first_path_assignment(*updated, kInherited).value ==
                       session_path(entries));
        }
    }

    // Read from a line the user's file holds: what is handed out can be written back, and reads
    // back the same.
    if (auto read = entries_from_user_path_line(std::string(input))) {
        auto line = user_path_line(*read);
        FUZZ_CHECK(line.ok());
        FUZZ_CHECK(entries_from_user_path_line(*line) == read);
    }
    // What the store finds in a file is what a new session finds there.
    auto session = session_model::first_path_assignment(content, kInherited);
    FUZZ_CHECK(find_path_line(content).has_value() == session.found);
    if (auto read = entries_in(content)) {
        FUZZ_CHECK(session.value == session_path(*read));
        auto line = user_path_line(*read);
        FUZZ_CHECK(line.ok());
        auto updated = with_user_path_line(content, *line);
        FUZZ_CHECK(updated.has_value());
        FUZZ_CHECK(entries_in(*updated) == read);
    }
    return 0;
}
