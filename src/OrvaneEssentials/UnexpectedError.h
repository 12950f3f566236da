#pragma once

#include <stdexcept>

namespace orvane::essentials {

// The general error without detail; its description is "Unexpected".
class UnexpectedError : public std::runtime_error {
public:
    UnexpectedError() : std::runtime_error("Unexpected") {}
};

}  // namespace orvane::essentials