#pragma once

#include <cstdint>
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
// a connection that never opened. A new connection may succeed.
class WebSocketReceiveError : public orvane::essentials::DomainError {
public:
    WebSocketReceiveError(const std::string& description, std::int64_t closeCode)
        : DomainError("NuvloStore.WebSocketReceiveError", closeCode, description, true) {}
};

}  // namespace nuvlo::store
