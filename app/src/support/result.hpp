#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace velmarinx {

// The error of a failed call: its own text, ready to be put after the caller's words (or, where
// a call says so, the whole text a command answers with). E is the error's type; plain text
// unless a caller needs more (the HTTP client keeps the kind of failure).
template <class E = std::string>
struct Failure {
    E error;
};

Failure(const char*)->Failure<std::string>;
Failure(std::string)->Failure<std::string>;

// What every fallible call below the command bodies answers: a value or the error that took its
// place. Returning one is [[nodiscard]], so an error cannot be dropped by accident; code that
// means to ignore one says so with `(void)`.
//
//     Result<int> parse(std::string_view);          return 42;  or  return Failure{"not a number"};
//     Result<void> remove(const path&);             return {};  or  return Failure{text};
template <class T, class E = std::string>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <class F>
    Result(Failure<F> failure) : state_(std::in_place_index<1>, E(std::move(failure.error))) {}

    static Result success(T value) { return Result(std::move(value)); }
    static Result failure(E error) { return Result(Failure<E>{std::move(error)}); }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

    const E& error() const {
        assert(!ok());
        return std::get<1>(state_);
    }

  private:
    std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
  public:
    Result() = default;
    template <class F>
    Result(Failure<F> failure) : error_(E(std::move(failure.error))), failed_(true) {}

    static Result success() { return Result(); }
    static Result failure(E error) { return Result(Failure<E>{std::move(error)}); }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }

    const E& error() const {
        assert(!ok());
        return error_;
    }

  private:
    E error_{};
    bool failed_ = false;
};

}  // namespace velmarinx
