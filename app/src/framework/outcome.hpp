#pragma once

#include <optional>
#include <string>
#include <utility>

#include "support/json.hpp"
#include "support/result.hpp"

namespace velmarinx {

// What a command body ends with: a value to answer with, or an error text.
class Outcome {
  public:
    static Outcome value(Json v) { return Outcome(std::move(v), std::nullopt); }
    static Outcome null() { return value(Json()); }
    static Outcome error(std::string message) { return Outcome(Json(), std::move(message)); }
    // Null for a step that succeeded, else the step's error text as the command's.
    static Outcome of(const Result<void>& step) { return step.ok() ? null() : error(step.error()); }

    bool ok() const { return !error_.has_value(); }
    const Json& json() const { return value_; }
    const std::string& error_text() const { return *error_; }

  private:
    Outcome(Json v, std::optional<std::string> e) : value_(std::move(v)), error_(std::move(e)) {}
    Json value_;
    std::optional<std::string> error_;
};

}  // namespace velmarinx
