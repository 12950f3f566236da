#pragma once

// An endpoint description whose six parts a test sets directly.

#include <optional>
#include <string>

#include "OVWebRepositoryProvider/APICall.h"
#include "OVWebRepositoryProvider/EncodableValue.h"

namespace orvane::web::testing {

struct TestCall final : APICall {
    std::string path_;
    APIMethod method_ = APIMethod::get;
    std::optional<HeaderFields> headers_;
    std::optional<Encodable> commonQuery_;
    std::optional<Encodable> query_;
    std::optional<std::string> body_;
    bool carriesCredentials_ = false;

    std::string path() const override { return path_; }
    APIMethod method() const override { return method_; }
    std::optional<HeaderFields> headers() const override { return headers_; }
    std::optional<Encodable> commonQuery() const override { return commonQuery_; }
    std::optional<Encodable> query() const override { return query_; }
    std::optional<std::string> body() const override { return body_; }
    bool carriesCredentials() const override { return carriesCredentials_; }
};

}  // namespace orvane::web::testing
