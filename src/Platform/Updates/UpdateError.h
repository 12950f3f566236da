#pragma once

#include <cstdint>
#include <string>

#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::platform {

// Why an update check found nothing it could use. A check that fails changes nothing: the user is
// told only when they asked for the check.
class UpdateError final : public orvane::essentials::DomainError {
public:
    enum class Kind : std::int64_t {
        insecureFeedURL,  // the feed is not served over https: refused without a request
        feedTooLarge,     // the feed is larger than the reader takes
        feedRefused,      // the feed declares a document type (entities could expand without bound)
        malformedFeed,    // not well-formed XML, or not a feed
        network,          // the feed could not be loaded
        invalidVersion,   // the running program's version is not a version number
    };

    UpdateError(Kind kind, const std::string& description, bool retryable = false)
        : DomainError("Platform.UpdateError", static_cast<std::int64_t>(kind), description, retryable), kind_(kind) {}

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

}  // namespace nuvlo::platform
