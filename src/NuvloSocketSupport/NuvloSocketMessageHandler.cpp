#include "NuvloSocketSupport/NuvloSocketMessageHandler.h"

#include <spdlog/logger.h>

#include <array>
#include <iostream>
#include <optional>
#include <string>

#include <boost/json/object.hpp>

#include "NuvloCore/Coding/JSONCoding.h"

namespace nuvlo::socketsupport {

namespace {

using Decoder = std::optional<IncomingMessageType> (*)(const boost::json::value& frame, bool dumpErrors);

template <class Case>
std::optional<IncomingMessageType> decodeCase(const boost::json::value& frame, bool dumpErrors) {
    try {
        return IncomingMessageType{Case{coding::decodeValue<decltype(Case::message)>(frame)}};
    } catch (const coding::DecodingError& error) {
        if (dumpErrors) std::cout << coding::dump(error) << std::flush;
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

NuvloSocketMessageHandler::NuvloSocketMessageHandler(std::shared_ptr<spdlog::logger> logger)
    : logger_(std::move(logger)) {}

NuvloSocketMessageHandler::~NuvloSocketMessageHandler() = default;

void NuvloSocketMessageHandler::handleMessage(std::string_view text, const EventHandler& onEvent) const {
    // The frame as a map finds the path and describes the frame in the error lines; an
    // unreadable frame reads as an empty map.
    boost::json::value frame;
    try {
        frame = coding::parseJSON(text);
    } catch (const coding::DecodingError&) {
    }
    if (!frame.is_object()) frame = boost::json::object();
    const boost::json::object& map = frame.get_object();
    const auto description = [&frame] { return coding::serializeJSON(frame); };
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
    if (!row.infoPrefix.empty()) logger_->info("{}{}", row.infoPrefix, text);

    auto message = row.decode(frame, row.dumpsErrors);
    if (!message) {
        logger_->error("Unhandled message: {}", description());
        return;
    }
    if (onEvent) onEvent(std::move(*message));
}

}  // namespace nuvlo::socketsupport
