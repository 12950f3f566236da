#include "Platform/LocalSocket/InstanceMessage.h"

#include "NuvloCore/Coding/JSONCoding.h"
#include "Platform/LocalSocket/SingleInstanceError.h"

namespace nuvlo::platform {

namespace {

std::string frame(const std::string& payload) {
    if (payload.size() > kMaxInstanceFrame) {
        throw SingleInstanceError(SingleInstanceError::Kind::messageTooLarge,
                                  "The arguments are too long to hand to the running instance (" +
                                      std::to_string(payload.size()) + " bytes, at most " +
                                      std::to_string(kMaxInstanceFrame) + ").");
    }
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::string out;
    out.reserve(4 + payload.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xFF));
    out += payload;
    return out;
}

template <class Record>
Record decodeVersioned(std::string_view payload) {
    Record record = core::coding::decodeJSON<Record>(payload);
    if (record.version != kInstanceMessageVersion) {
        throw core::coding::DecodingError(core::coding::DecodingErrorKind::dataCorrupted, {core::coding::CodingKey::key("version")},
                                    "Unsupported message version " + std::to_string(record.version) + ".");
    }
    return record;
}

}  // namespace

std::string encodeInstanceFrame(const InstanceMessage& message) { return frame(core::coding::encodeJSON(message)); }
std::string encodeInstanceFrame(const InstanceReply& reply) { return frame(core::coding::encodeJSON(reply)); }

InstanceMessage decodeInstanceMessage(std::string_view payload) { return decodeVersioned<InstanceMessage>(payload); }
InstanceReply decodeInstanceReply(std::string_view payload) { return decodeVersioned<InstanceReply>(payload); }

InstanceFrameReader::State InstanceFrameReader::append(std::string_view bytes) {
    while (state_ == State::incomplete && !bytes.empty()) {
        if (!length_) {
            const std::size_t take = std::min<std::size_t>(4 - header_.size(), bytes.size());
            header_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (header_.size() < 4) break;
            std::size_t length = 0;
            for (const char c : header_) length = (length << 8) | static_cast<unsigned char>(c);
            if (length > limit_) {
                state_ = State::tooLarge;
                break;
            }
            length_ = length;
            payload_.reserve(length);
        }
        const std::size_t take = std::min(*length_ - payload_.size(), bytes.size());
        payload_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (payload_.size() == *length_) state_ = State::complete;
    }
    // A zero-length frame completes as soon as its header is in.
    if (state_ == State::incomplete && length_ && payload_.size() == *length_) state_ = State::complete;
    return state_;
}

}  // namespace nuvlo::platform
