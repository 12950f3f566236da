#include "NuvloSocketSupport/NuvloSocketMessageHandler.h"

#include <spdlog/logger.h>

#include <array>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include <boost/json/object.hpp>

#include "NuvloCore/Coding/EventDecoder.h"
#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::socketsupport {

namespace {

namespace events = core::coding::events;

// Sets `errorDump` to the decoding error's dump when the frame does not decode.
using Decoder = std::optional<IncomingMessageType> (*)(const boost::json::value& frame, std::string& errorDump);

template <class Case>
std::optional<IncomingMessageType> decodeCase(const boost::json::value& frame, std::string& errorDump) {
    try {
        return IncomingMessageType{Case{core::coding::decodeValue<decltype(Case::message)>(frame)}};
    } catch (const core::coding::DecodingError& error) {
        errorDump = core::coding::dump(error);
        return std::nullopt;
    }
}

// The envelope read from parser events: its members but the payload, and the decoded frame,
// made when the payload's path is known.
struct EventEnvelope {
    std::string id;
    std::optional<std::string> authorization;
    MessageAction action = MessageAction::message;
    IncomingMessagePath path{};
    std::optional<MessageMeta> meta;
    std::optional<IncomingMessageType> message;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("id", &EventEnvelope::id), optional("authorization", &EventEnvelope::authorization),
                          required("action", &EventEnvelope::action), required("path", &EventEnvelope::path),
                          optional("meta", &EventEnvelope::meta)};
    }
};

using EnvelopeFields = events::RecordSink<EventEnvelope>;
constexpr std::uint64_t kPathSeen = std::uint64_t{1} << 3;
constexpr std::uint64_t kDataSeen = std::uint64_t{1} << 63;
static_assert(EnvelopeFields::usable && std::get<3>(EventEnvelope::codingFields()).key == "path");

// Makes the frame of the path's case and pushes the sink of its payload.
template <class Case>
bool startPayload(EventEnvelope& envelope, events::FrameStack& frames) {
    auto& frame = std::get<Case>(envelope.message.emplace(IncomingMessageType{Case{}}).value);
    using Payload = typename std::remove_cvref_t<decltype(frame.message.data)>::value_type;
    return frames.push(events::OptionalSink<Payload, void>::sink, &frame.message.data);
}

template <class Case>
void makeCase(EventEnvelope& envelope) {
    envelope.message.emplace(IncomingMessageType{Case{}});
}

using PayloadStart = bool (*)(EventEnvelope& envelope, events::FrameStack& frames);
using CaseMaker = void (*)(EventEnvelope& envelope);

struct PathRow {
    IncomingMessagePath path;
    std::string_view infoPrefix;  // empty: the frame is not logged
    bool dumpsErrors;
    Decoder decode;
    PayloadStart startPayload;
    CaseMaker makeCase;
};

template <class Case>
constexpr PathRow row(std::string_view infoPrefix, bool dumpsErrors) {
    return {Case::path, infoPrefix, dumpsErrors, &decodeCase<Case>, &startPayload<Case>, &makeCase<Case>};
}

using T = IncomingMessageType;
constexpr std::array kRows{
    row<T::ConnectSuccess>("on connect: ", false),
    row<T::HelloAck>("on hello ack: ", false),
    row<T::JoinRoom>("on join room: ", false),
    row<T::JoinRoomAck>("on join room ack: ", true),
    row<T::RoomMembersChanged>("on room members: ", false),
    row<T::RoomStatusChanged>("on room status: ", false),
    row<T::Sync>("", false),
    row<T::ChangeNotify>("on change notify: ", true),
};

const PathRow& rowOf(IncomingMessagePath path) {
    for (const auto& row : kRows) {
        if (row.path == path) return row;
    }
    return kRows.front();  // every path has a row
}

// "data" is read as the payload of the path read before it; a payload before its path refuses.
bool envelopeKey(events::Frame& frame, std::string_view name, events::FrameStack& frames) {
    if (name != "data") return EnvelopeFields::key(frame, name, frames);
    if ((frame.seen & kPathSeen) == 0) return false;
    frame.seen |= kDataSeen;
    auto& envelope = *static_cast<EventEnvelope*>(frame.target);
    return rowOf(envelope.path).startPayload(envelope, frames);
}

// Moves the envelope's members into the frame of its path; a payload read for another path (of
// two "path" members, the last counts) refuses.
bool envelopeEnd(events::Frame& frame) {
    if (!EnvelopeFields::endObject(frame)) return false;
    auto& envelope = *static_cast<EventEnvelope*>(frame.target);
    if ((frame.seen & kDataSeen) == 0) rowOf(envelope.path).makeCase(envelope);
    if (envelope.message->path() != envelope.path) return false;
    std::visit(
        [&envelope](auto& kind) {
            kind.message.id = std::move(envelope.id);
            kind.message.authorization = std::move(envelope.authorization);
            kind.message.action = envelope.action;
            kind.message.path = envelope.path;
            kind.message.meta = std::move(envelope.meta);
        },
        envelope.message->value);
    return true;
}

constexpr events::Sink kEnvelopeSink{
    .beginObject = &EnvelopeFields::beginObject, .key = &envelopeKey, .endObject = &envelopeEnd};

// Frames carry the workspace's content: the info line names the frame, the body goes to the
// debug log only (redacted there like every line).
void logFrame(spdlog::logger& logger, const PathRow& row, std::string_view id, std::string_view text) {
    if (row.infoPrefix.empty()) return;
    logger.info("{}id {}, {} bytes", row.infoPrefix, id, text.size());
    logger.debug("{}{}", row.infoPrefix, text);
}

}  // namespace

NuvloSocketMessageHandler::NuvloSocketMessageHandler(runtime::Clock& clock)
    : logger_(runtime::logger("NuvloSocketMessageHandler")),
      dumps_(clock,
             [logger = logger_](int heldBack) {
                 logger->error("Unreadable frames {}", runtime::DumpRateLimiter::heldBackText(heldBack));
             }),
      skippedChanges_(clock, [logger = logger_](int heldBack) {
          logger->info("Skipped {} more change(s) without a case for their event", heldBack);
      }) {}

NuvloSocketMessageHandler::~NuvloSocketMessageHandler() = default;

void NuvloSocketMessageHandler::handleMessage(std::string_view text, const EventHandler& onEvent) const {
    std::optional<IncomingMessageType> message = decodeFromEvents(text);
    if (!message) message = decodeFromTree(text);
    if (!message) return;
    if (const auto* notify = std::get_if<IncomingMessageType::ChangeNotify>(&message->value);
        notify != nullptr && notify->message.data) {
        for (const auto& element : *notify->message.data) {
            for (const auto& skipped : element.skipped) {
                const auto heldBack = skippedChanges_.admit();
                if (!heldBack) continue;
                logger_->info("Skipped change {}: no case for the event {}{}", skipped.code, skipped.event,
                              *heldBack > 0 ? " " + runtime::DumpRateLimiter::heldBackText(*heldBack, "lines") : "");
            }
        }
    }
    if (onEvent) onEvent(std::move(*message));
}

// Frames as the service sends them decode straight from the parser's events, without a value
// tree; nothing is logged unless the whole frame decodes.
std::optional<IncomingMessageType> NuvloSocketMessageHandler::decodeFromEvents(std::string_view text) const {
    EventEnvelope envelope;
    if (!events::decode(text, kEnvelopeSink, &envelope)) return std::nullopt;
    const std::string_view id = std::visit([](const auto& kind) -> std::string_view { return kind.message.id; },
                                           envelope.message->value);
    logFrame(*logger_, rowOf(envelope.path), id, text);
    return std::move(envelope.message);
}

// Any other frame is parsed into a value tree, which says what is wrong with it.
std::optional<IncomingMessageType> NuvloSocketMessageHandler::decodeFromTree(std::string_view text) const {
    // The frame as a map finds the path and describes the frame in the error lines; an
    // unreadable frame reads as an empty map.
    boost::json::value frame;
    try {
        frame = core::coding::parseJSON(text);
    } catch (const core::coding::DecodingError&) {
    }
    if (!frame.is_object()) frame = boost::json::object();
    const boost::json::object& map = frame.get_object();
    const auto description = [&frame] { return core::coding::serializeJSON(frame); };
    const auto* pathValue = map.if_contains("path");
    if (map.empty() || pathValue == nullptr || !pathValue->is_string()) {
        reportUnreadable(description());
        return std::nullopt;
    }
    const std::string_view pathText = pathValue->get_string();
    const auto path = incomingMessagePath(pathText);
    if (!path) {
        reportUnreadable("Unknown path: " + std::string(pathText));
        return std::nullopt;
    }
    const PathRow& row = rowOf(*path);
    const auto* id = map.if_contains("id");
    logFrame(*logger_, row, id != nullptr && id->is_string() ? std::string_view(id->get_string()) : "-", text);

    std::string errorDump;
    auto message = row.decode(frame, errorDump);
    if (!message) reportUnreadable("Unhandled message: " + description(), row.dumpsErrors ? errorDump : "");
    return message;
}

void NuvloSocketMessageHandler::reportUnreadable(std::string_view line, std::string_view standardOutputDump) const {
    const auto heldBack = dumps_.admit();
    if (!heldBack) return;
    if (!standardOutputDump.empty()) {
        std::cout << runtime::DumpRateLimiter::shown(standardOutputDump, 0) << std::flush;
    }
    logger_->error(runtime::DumpRateLimiter::shown(line, *heldBack));
}

}  // namespace nuvlo::socketsupport
