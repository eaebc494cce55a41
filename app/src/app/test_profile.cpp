/*
 * Turns the JSON file of a test run into the profile that the rest of the program reads. Loading
 * takes the path from the environment, reads the whole file and hands its text to the parser,
 * which starts from a default profile and overwrites just the fields whose keys appear. A bad
 * document ends in an exception, so a half-read profile is never returned.
 */
#include "app/test_profile.hpp"

#include <stdexcept>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {

TestProfile parse_test_profile(const std::string& text) {
    Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    // Parsing without exceptions yields a discarded value for broken JSON, which is no object
    // either, so broken text and a valid document such as [1] both end here.
    if (!doc.is_object()) throw std::runtime_error("test profile is not a JSON object");

    TestProfile profile;
    for (auto& [key, value] : doc.items()) {
        if (key == "endpoints") {
            if (!value.is_object()) throw std::runtime_error("test profile: endpoints must be an object");
            profile.endpoints = value;
        } else if (key == "caFile") {
            profile.ca_file = value.get<std::string>();
        } else if (key == "timeScale") {
            // Zero is refused along with negatives; 0.5 passes.
            if (!value.is_number() || value.get<double>() <= 0)
                throw std::runtime_error("test profile: timeScale must be a positive number");
            profile.time_scale = value.get<double>();
        } else if (key == "limitFloorMs") {
            // The number must be written as an integer: 250 and 0 pass, 250.0 does not.
            if (!value.is_number_integer() || value.get<long long>() < 0)
                throw std::runtime_error("test profile: limitFloorMs must be a whole number of milliseconds");
            profile.limit_floor_ms = value.get<long long>();
        } else if (key == "openedUrlsFile") {
            profile.opened_urls_file = value.get<std::string>();
        } else {
            // Unknown keys are kept, not refused, so a misspelt key raises no error here.
            profile.extra[key] = value;
        }
    }
    return profile;
}

std::optional<TestProfile> load_test_profile() {
#ifdef VELMARINX_TESTING
    // Read as the program's own paths are: the narrow environment and a narrow file name are in
    // the ANSI code page on Windows, where a profile folder such as "O’Neil 张三" does not fit.
    auto path = process_environment()->get("VELMARINX_TEST_PROFILE");
    // Unset and empty both mean no profile, but a named file that cannot be read is an error.
    if (!path || path->empty()) return std::nullopt;
    auto text = read_whole_file(path_from_utf8(*path));
    if (!text) throw std::runtime_error("cannot read test profile " + *path);
    return parse_test_profile(*text);
#else
    return std::nullopt;
#endif
}

}  // namespace velmarinx
