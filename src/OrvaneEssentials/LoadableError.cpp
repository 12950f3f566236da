/*
 * Converts caught exceptions into LoadableError values by rethrowing them and catching by type.
 */
#include "OrvaneEssentials/LoadableError.h"

#include "OrvaneEssentials/UnexpectedError.h"

namespace orvane::essentials {

std::string errorDescription(const std::exception_ptr& error) {
    if (!error) return "Unexpected";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "Unexpected";
    }
}

LoadableError LoadableError::unexpected(std::exception_ptr error) {
    // Taken before the next line moves the pointer away.
    std::string description = errorDescription(error);
    return LoadableError(Kind::unexpected, std::move(description), std::move(error));
}

LoadableError asLoadableError(const std::exception_ptr& error) {
    // Rethrowing a null pointer is undefined, so an UnexpectedError stands in for it.
    if (!error) return LoadableError::unexpected(UnexpectedError());
    try {
        std::rethrow_exception(error);
    } catch (const LoadableError& loadable) {
        return loadable;
    } catch (...) {
        // Wraps the same exception pointer, so underlyingError still leads to the original type.
        return LoadableError::unexpected(error);
    }
}

}  // namespace orvane::essentials
