#pragma once

#include <string>

#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::aws {

// The upload's own error: the object key or its public URL cannot be formed (an ID or name that
// cannot be a key segment, no bucket, an assets host that does not make a URL). Raised before
// anything is uploaded.
class URLError : public orvane::essentials::DomainError {
public:
    enum class Code { badURL };

    URLError(Code code, const std::string& detail)
        : DomainError("NuvloAWS.URLError", static_cast<std::int64_t>(code), "bad URL: " + detail) {}
    Code code() const noexcept { return static_cast<Code>(DomainError::code()); }
};

}  // namespace nuvlo::aws
