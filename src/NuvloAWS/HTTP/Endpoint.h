#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nuvlo::aws {

// Where a service listens: an https origin. Plain http is not offered; TLS is always on.
struct Endpoint {
    std::string host;  // name or address, without brackets
    std::uint16_t port = 443;

    // "https://host[:port]" with nothing after the origin but an optional "/". Throws
    // HTTPTransportError (invalidRequest) for anything else.
    static Endpoint parse(std::string_view url);

    // The Host header: the port only when it is not 443, IPv6 addresses in brackets.
    std::string hostHeader() const;
    bool operator==(const Endpoint&) const = default;
};

}  // namespace nuvlo::aws
