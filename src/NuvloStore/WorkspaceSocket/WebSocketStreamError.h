#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::store {

// A message to send could not be turned into a text frame: its JSON was not valid UTF-8.
class WebSocketStreamError : public orvane::essentials::DomainError {
public:
    enum class Code { encodingError };

    explicit WebSocketStreamError(Code code)
        : DomainError("NuvloStore.WebSocketStreamError", static_cast<std::int64_t>(code),
                      "The message is not valid UTF-8 text.") {}
    Code code() const noexcept { return static_cast<Code>(DomainError::code()); }
    bool operator==(const WebSocketStreamError& other) const noexcept { return code() == other.code(); }
};

// Receiving ended: the connection could not be opened, was closed or was lost. The text says
// why (the close code and reason, or the transport's error); the code is the close code, 0 for
// a connection that never opened. A new connection may succeed, except when the service
// answered the upgrade request with a status of its own: `handshakeStatus` holds it then (401
// when it refused the credentials in the link).
class WebSocketReceiveError : public orvane::essentials::DomainError {
public:
    WebSocketReceiveError(const std::string& description, std::int64_t closeCode, std::optional<int> handshakeStatus = std::nullopt)
        : DomainError("NuvloStore.WebSocketReceiveError", closeCode, description, true), handshakeStatus_(handshakeStatus) {}
    const std::optional<int>& handshakeStatus() const noexcept { return handshakeStatus_; }
    bool refusedCredentials() const noexcept { return handshakeStatus_ == 401; }

private:
    std::optional<int> handshakeStatus_;
};

}  // namespace nuvlo::store
