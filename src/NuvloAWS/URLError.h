#pragma once

#include <stdexcept>
#include <string>

namespace nuvlo::aws {

// The upload's own error: the object key or its public URL cannot be formed (an ID or name that
// cannot be a key segment, no bucket, an assets host that does not make a URL). Raised before
// anything is uploaded.
class URLError : public std::runtime_error {
public:
    enum class Code { badURL };

    URLError(Code code, const std::string& detail) : std::runtime_error("bad URL: " + detail), code_(code) {}
    Code code() const noexcept { return code_; }

private:
    Code code_;
};

}  // namespace nuvlo::aws
