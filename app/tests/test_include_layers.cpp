#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// The program's own includes, as "FILE includes PATH", of every source and header under app/src.
struct Include {
    std::string file;  // relative to app/src, with "/"
    std::string path;  // as written between the quotes
};

std::vector<Include> project_includes() {
    const fs::path sources = path_from_utf8(VELMARINX_SOURCE_DIR) / "app" / "src";
    std::vector<Include> includes;
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
        const std::string file = entry.path().lexically_relative(sources).generic_string();
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            constexpr std::string_view kStart = "#include \"";
            if (!line.starts_with(kStart)) continue;
            const std::size_t end = line.find('"', kStart.size());
            if (end == std::string::npos) continue;
            std::string path = line.substr(kStart.size(), end - kStart.size());
            // A system's SDK header is included with quotes too; the generated build constants
            // are ours, though not under app/src.
            if (path.find('/') == std::string::npos && !fs::exists(sources / path)) continue;
            includes.push_back({file, std::move(path)});
        }
    }
    return includes;
}

// The first folder of a path, or "" for a file at the top.
std::string first_folder(const std::string& path) {
    const std::size_t slash = path.find('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The layers from the ground up; the files at the top (main.cpp, run.cpp) stand above them all.
int floor_of(const std::string& path) {
    static const std::map<std::string, int> kFloors{{"support", 1}, {"platform", 2}, {"framework", 3},
                                                    {"app", 4},     {"commands", 5}, {"", 6}};
    const auto found = kFloors.find(first_folder(path));
    return found == kFloors.end() ? 0 : found->second;
}

// A file includes only its own layer's files and those of the layers below: nothing reaches up.
TEST(IncludeLayers, NoFileIncludesALayerAboveItsOwn) {
    const std::vector<Include> includes = project_includes();
    ASSERT_FALSE(includes.empty());
    for (const Include& include : includes) {
        EXPECT_NE(floor_of(include.path), 0) << include.file << " includes " << include.path;
        EXPECT_LE(floor_of(include.path), floor_of(include.file))
            << include.file << " includes " << include.path;
    }
}

// In commands/, the feature rooms (install/, gateway/, config/, ...) lean on toolkit/ and on the
// layers below, never on each other; toolkit/ leans on no room; only the command table, at the top
// of commands/, includes every room. A helper a second room wants goes down into toolkit/ or
// support/.
TEST(IncludeLayers, CommandRoomsIncludeOnlyThemselvesAndTheToolkit) {
    for (const Include& include : project_includes()) {
        if (!include.file.starts_with("commands/") || !include.path.starts_with("commands/")) continue;
        const std::string room = first_folder(include.file.substr(9));
        const std::string included_room = first_folder(include.path.substr(9));
        if (room.empty()) continue;
        EXPECT_TRUE(included_room == room || included_room == "toolkit")
            << include.file << " includes " << include.path;
    }
}

}  // namespace
}  // namespace velmarinx
