#pragma once

#include <stdexcept>
#include <string>

namespace nuvlo::store {

// A message to send could not be turned into a text frame: its JSON was not valid UTF-8.
class WebSocketStreamError : public std::runtime_error {
public:
    enum class Code { encodingError };

    explicit WebSocketStreamError(Code code)
        : std::runtime_error("The message is not valid UTF-8 text."), code_(code) {}
    Code code() const noexcept { return code_; }
    bool operator==(const WebSocketStreamError& other) const noexcept { return code_ == other.code_; }

private:
    Code code_;
};

// Receiving ended: the connection could not be opened, was closed or was lost. The text says
// why (the close code and reason, or the transport's error).
class WebSocketReceiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace nuvlo::store
