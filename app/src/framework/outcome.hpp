#pragma once

#include "support/json.hpp"
#include "support/result.hpp"

namespace velmarinx {

// What a command ends with: the value to answer with, or the error text.
using Outcome = Result<Json>;

// Null for a step that succeeded, else the step's error text as the command's.
inline Outcome outcome_of(const Result<void>& step) {
    if (!step) return Outcome::failure(step.error());
    return Outcome::success(nullptr);
}

}  // namespace velmarinx
