#pragma once

// What a second start of the program hands to the running instance, and the answer it gets.
// On the socket each record is one frame: its length as four bytes (big-endian), then that many
// bytes of compact JSON. A frame longer than kMaxInstanceFrame is refused unread.
//
//     {"version":1,"arguments":["nuvlocapture://callback?token=..."],"workingDirectory":"/home/a",
//      "activationToken":"launcher-42_TIME123456"}
//     {"version":1,"accepted":true}

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::platform {

inline constexpr std::int64_t kInstanceMessageVersion = 1;
inline constexpr std::size_t kMaxInstanceFrame = 64 * 1024;

struct InstanceMessage {
    std::int64_t version = kInstanceMessageVersion;
    // The program's arguments without the program name, as given.
    std::vector<std::string> arguments;
    // Where the second start ran, so relative file arguments can be resolved.
    std::optional<std::string> workingDirectory;
    // What the desktop gave the second start to bring a window forward with (the startup ID on
    // X11, the activation token on Wayland): the running instance shows its window with it, as
    // the answer to the user's own action.
    std::optional<std::string> activationToken;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("version", &InstanceMessage::version),
                          required("arguments", &InstanceMessage::arguments),
                          optional("workingDirectory", &InstanceMessage::workingDirectory),
                          optional("activationToken", &InstanceMessage::activationToken)};
    }
};

struct InstanceReply {
    std::int64_t version = kInstanceMessageVersion;
    bool accepted = false;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("version", &InstanceReply::version), required("accepted", &InstanceReply::accepted)};
    }
};

// The frame of a record. Throws SingleInstanceError (messageTooLarge) past kMaxInstanceFrame.
std::string encodeInstanceFrame(const InstanceMessage& message);
std::string encodeInstanceFrame(const InstanceReply& reply);

// The record of a frame's payload. Throws core::coding::DecodingError when it is not JSON of the
// record's shape or carries another version.
InstanceMessage decodeInstanceMessage(std::string_view payload);
InstanceReply decodeInstanceReply(std::string_view payload);

// Collects the bytes of one frame as they arrive.
class InstanceFrameReader {
public:
    enum class State { incomplete, complete, tooLarge };

    explicit InstanceFrameReader(std::size_t limit = kMaxInstanceFrame) : limit_(limit) {}

    // Takes the bytes that arrived. Bytes past the end of the frame are left unread (a sender
    // sends one frame per connection).
    State append(std::string_view bytes);
    State state() const noexcept { return state_; }
    // The payload once complete.
    const std::string& payload() const noexcept { return payload_; }

private:
    std::size_t limit_;
    std::string header_;
    std::optional<std::size_t> length_;
    std::string payload_;
    State state_ = State::incomplete;
};

}  // namespace nuvlo::platform
