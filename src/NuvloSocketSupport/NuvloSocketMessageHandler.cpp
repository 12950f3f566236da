#include "NuvloSocketSupport/NuvloSocketMessageHandler.h"

#include <spdlog/logger.h>

#include <array>
#include <iostream>
#include <optional>
#include <string>

#include <boost/json/object.hpp>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::socketsupport {

namespace {

using Decoder = std::optional<IncomingMessageType> (*)(const boost::json::value& frame, bool dumpErrors);

template <class Case>
std::optional<IncomingMessageType> decodeCase(const boost::json::value& frame, bool dumpErrors) {
    try {
        return IncomingMessageType{Case{core::coding::decodeValue<decltype(Case::message)>(frame)}};
    } catch (const core::coding::DecodingError& error) {
        if (dumpErrors) std::cout << core::coding::dump(error) << std::flush;
        return std::nullopt;
    }
}

struct PathRow {
    IncomingMessagePath path;
    std::string_view infoPrefix;  // empty: the frame is not logged
    bool dumpsErrors;
    Decoder decode;
};

using T = IncomingMessageType;
constexpr std::array kRows{
    PathRow{IncomingMessagePath::connectSuccess, "on connect: ", false, &decodeCase<T::ConnectSuccess>},
    PathRow{IncomingMessagePath::helloAck, "on hello ack: ", false, &decodeCase<T::HelloAck>},
    PathRow{IncomingMessagePath::joinRoom, "on join room: ", false, &decodeCase<T::JoinRoom>},
    PathRow{IncomingMessagePath::joinRoomAck, "on join room ack: ", true, &decodeCase<T::JoinRoomAck>},
    PathRow{IncomingMessagePath::roomMembers, "on room members: ", false, &decodeCase<T::RoomMembersChanged>},
    PathRow{IncomingMessagePath::roomStatus, "on room status: ", false, &decodeCase<T::RoomStatusChanged>},
    PathRow{IncomingMessagePath::sync, "", false, &decodeCase<T::Sync>},
    PathRow{IncomingMessagePath::changeNotify, "on change notify: ", true, &decodeCase<T::ChangeNotify>},
};

const PathRow& rowOf(IncomingMessagePath path) {
    for (const auto& row : kRows) {
        if (row.path == path) return row;
    }
    return kRows.front();  // every path has a row
}

}  // namespace

NuvloSocketMessageHandler::NuvloSocketMessageHandler() : logger_(runtime::logger("NuvloSocketMessageHandler")) {}

const NuvloSocketMessageHandler& NuvloSocketMessageHandler::shared() {
    static const NuvloSocketMessageHandler handler;
    return handler;
}

NuvloSocketMessageHandler::~NuvloSocketMessageHandler() = default;

void NuvloSocketMessageHandler::handleMessage(std::string_view text, const EventHandler& onEvent) const {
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
        logger_->error(description());
        return;
    }
    const std::string_view pathText = pathValue->get_string();
    const auto path = incomingMessagePath(pathText);
    if (!path) {
        logger_->error("Unknown path: {}", pathText);
        return;
    }
    const PathRow& row = rowOf(*path);
    if (!row.infoPrefix.empty()) {
        // Frames carry the workspace's content: the info line names the frame, the body goes
        // to the debug log only (redacted there like every line).
        const auto* id = map.if_contains("id");
        logger_->info("{}id {}, {} bytes", row.infoPrefix, id != nullptr && id->is_string() ? std::string_view(id->get_string()) : "-",
                      text.size());
        logger_->debug("{}{}", row.infoPrefix, text);
    }

    auto message = row.decode(frame, row.dumpsErrors);
    if (!message) {
        logger_->error("Unhandled message: {}", description());
        return;
    }
    if (const auto* notify = std::get_if<IncomingMessageType::ChangeNotify>(&message->value);
        notify != nullptr && notify->message.data) {
        for (const auto& element : *notify->message.data) {
            for (const auto& skipped : element.skipped) {
                logger_->info("Skipped change {}: no case for the event {}", skipped.code, skipped.event);
            }
        }
    }
    if (onEvent) onEvent(std::move(*message));
}

}  // namespace nuvlo::socketsupport
