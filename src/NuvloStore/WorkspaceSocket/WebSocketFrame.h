#pragma once

#include <string>

namespace nuvlo::store {

// One frame a websocket server sent: text (UTF-8) or binary bytes.
struct WebSocketFrame {
    enum class Kind { text, binary };

    Kind kind = Kind::text;
    std::string data;

    bool operator==(const WebSocketFrame&) const = default;
};

}  // namespace nuvlo::store
