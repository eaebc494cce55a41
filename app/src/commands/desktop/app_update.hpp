#pragma once

#include <string>

#include "app/command_spec.hpp"
#include "support/json.hpp"
#include "support/json_fields.hpp"

namespace velmarinx {

struct AppUpdateInfo {
    bool has_update = false;
    std::string current_version;
    std::string latest_version;
    std::string download_url;
    std::string release_notes;
};

VELMARINX_JSON_FIELDS(AppUpdateInfo, has_update, current_version, latest_version, download_url, release_notes)

// Reads the maker's version document (any JSON value) against the running version. Members
// that are missing or not text fall back: no latest version, the site as download address.
AppUpdateInfo update_info_from_document(const Json& document, const std::string& current_version,
                                        const std::string& maker_site);

Outcome check_app_update(const CommandCall& call);

}  // namespace velmarinx
