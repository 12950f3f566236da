#pragma once

#include <string>

#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::platform::socketio {

// Input from the server that is not a valid Engine.IO or Socket.IO packet. The connection that
// carried it is closed ("parse error"), as a peer that sends garbage cannot be trusted further.
class PacketError : public orvane::essentials::DomainError {
public:
    explicit PacketError(const std::string& description) : DomainError("Platform.PacketError", 0, description) {}
};

}  // namespace nuvlo::platform::socketio
