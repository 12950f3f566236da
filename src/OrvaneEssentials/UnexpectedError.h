#pragma once

#include "OrvaneEssentials/DomainError.h"

namespace orvane::essentials {

// The general error without detail; its description is "Unexpected".
class UnexpectedError : public DomainError {
public:
    UnexpectedError() : DomainError("OrvaneEssentials.UnexpectedError", 0, "Unexpected") {}
};

}  // namespace orvane::essentials
