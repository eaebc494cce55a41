#pragma once

#include <string_view>

namespace velmarinx {

// The repair report's line for Velmarin's data folder, when the folder is there. The repair only
// looks the folder up and changes nothing of it: on Windows there are no permissions of it to
// repair, and elsewhere the line says what was done in that system's terms.
inline std::string_view repair_data_folder_line(std::string_view os_type) {
    return os_type == "windows" ? "[OK] Directory permissions (not applicable on Windows)"
                                : "[OK] Data directory found (permissions unchanged)";
}

}  // namespace velmarinx
