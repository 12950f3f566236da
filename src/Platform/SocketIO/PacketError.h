#pragma once

#include <stdexcept>

namespace nuvlo::platform::socketio {

// Input from the server that is not a valid Engine.IO or Socket.IO packet. The connection that
// carried it is closed ("parse error"), as a peer that sends garbage cannot be trusted further.
class PacketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace nuvlo::platform::socketio
