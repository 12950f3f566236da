#pragma once

#include <boost/json/value.hpp>

#include <functional>
#include <utility>

namespace orvane::web {

// A value that the request layer encodes when it builds a request, under its own date rule
// (query objects, bodies). Make one with encodable(value) from EncodableValue.h.
class Encodable {
public:
    explicit Encodable(std::function<boost::json::value()> encoder) : encoder_(std::move(encoder)) {}

    // The value's JSON; throws the coder's EncodingError. Dates follow whatever rule is active.
    boost::json::value encode() const { return encoder_(); }

private:
    std::function<boost::json::value()> encoder_;
};

}  // namespace orvane::web
