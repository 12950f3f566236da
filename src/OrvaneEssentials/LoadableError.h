#pragma once

#include <concepts>
#include <exception>
#include <string>

#include "OrvaneEssentials/DomainError.h"

namespace orvane::essentials {

// The description of any error: what() of a standard exception, "Unexpected" for anything else.
std::string errorDescription(const std::exception_ptr& error);

// The error a failed Loadable carries.
class LoadableError : public DomainError {
public:
    enum class Kind { unexpected, cancelled, notFound, parameterError };

    // Wraps another error; its description is that error's own.
    static LoadableError unexpected(std::exception_ptr error);
    template <class E>
        requires std::derived_from<E, std::exception>
    static LoadableError unexpected(E error) {
        return unexpected(std::make_exception_ptr(std::move(error)));
    }
    static LoadableError cancelled() { return LoadableError(Kind::cancelled, "Canceled by user.", nullptr); }
    static LoadableError notFound() { return LoadableError(Kind::notFound, "Entity not found.", nullptr); }
    static LoadableError parameterError() { return LoadableError(Kind::parameterError, "Parameter error.", nullptr); }

    Kind kind() const noexcept { return kind_; }
    // The wrapped error of `unexpected`, else empty.
    const std::exception_ptr& underlyingError() const noexcept { return underlying_; }
    const std::string& description() const noexcept { return description_; }

private:
    LoadableError(Kind kind, std::string description, std::exception_ptr underlying)
        : DomainError("OrvaneEssentials.LoadableError", static_cast<std::int64_t>(kind), description),
          kind_(kind),
          description_(std::move(description)),
          underlying_(std::move(underlying)) {}

    Kind kind_;
    std::string description_;
    std::exception_ptr underlying_;
};

// The error as a Loadable stores it: a LoadableError unchanged, any other error as unexpected.
LoadableError asLoadableError(const std::exception_ptr& error);

}  // namespace orvane::essentials