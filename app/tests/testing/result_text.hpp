#pragma once

#include <optional>
#include <string>

#include "support/result.hpp"

namespace velmarinx::testing {

// The error a call failed with, none when it succeeded: lets a test compare a result with the
// text it expects in one assertion.
template <class T, class E>
std::optional<E> failure_of(const Result<T, E>& result) {
    if (result.ok()) return std::nullopt;
    return result.error();
}

// The error text, "" when the call succeeded.
inline std::string error_text(const Result<void>& result) {
    return result.ok() ? std::string() : result.error();
}

}  // namespace velmarinx::testing
