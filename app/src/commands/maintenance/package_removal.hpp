#pragma once

#include <chrono>
#include <string>

#include "app/context.hpp"

namespace velmarinx {

// How long npm may take to remove Velmarin's global package before it is ended.
inline constexpr std::chrono::milliseconds kPackageRemovalLimit = std::chrono::seconds(300);

// How `npm uninstall -g velmarin` went.
struct PackageRemoval {
    enum class Kind {
        NotRun,   // it could not be started or waited for, or it was ended at its limit
        Removed,  // it exited with 0
        Failed    // it exited otherwise
    };
    Kind kind = Kind::NotRun;
    // NotRun: the cause ("program not found", the system's error text, "timed out after 300s").
    std::string cause;
    // Failed: its error output as text, invalid bytes replaced, as printed.
    std::string error_output;
};

// Runs `npm uninstall -g velmarin` on the augmented search path, bounded by kPackageRemovalLimit.
PackageRemoval remove_velmarin_package(const CommandContext& context);

}  // namespace velmarinx
