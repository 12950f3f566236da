#pragma once

// The payload of a "change_notify" frame: a map from change codes to one change each. A change
// is one flat event object, {"event": <name>, "eventData": {...}}, whose name selects its
// category (LatestChangeEvent) and, within it, its case and payload. One change that fails to
// decode fails the whole notification. Only ever decoded.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloSocketSupport/CategoryChangeEvents.h"
#include "NuvloSocketSupport/ChangeEventNames.h"

namespace nuvlo::socketsupport {

struct ChangeNotifyData {
    struct Trigger {
        std::optional<std::string> nuvloTraceID;

        static constexpr auto codingFields() {
            return std::tuple{coding::optional("nuvloTraceId", &Trigger::nuvloTraceID)};
        }
        bool operator==(const Trigger&) const = default;
    };

    struct LatestChangeEvent {
        using BoardEventType = socketsupport::BoardEventType;
        using ChannelEventType = socketsupport::ChannelEventType;
        using CommentEventType = socketsupport::CommentEventType;
        using ReactionEventType = socketsupport::ReactionEventType;
        using NuvloEventType = socketsupport::NuvloEventType;
        using WorkspaceEventType = socketsupport::WorkspaceEventType;
        using ViewEventType = socketsupport::ViewEventType;
        using WorkspaceChangeEvent = socketsupport::WorkspaceChangeEvent;
        using ViewChangeEvent = socketsupport::ViewChangeEvent;
        using NuvloChangeEvent = socketsupport::NuvloChangeEvent;
        using CommentChangeEvent = socketsupport::CommentChangeEvent;
        using ReactionChangeEvent = socketsupport::ReactionChangeEvent;
        using GroupChangeEvent = socketsupport::GroupChangeEvent;
        using BoardChangeEvent = socketsupport::BoardChangeEvent;

        // The category of an event name and the event within it.
        using EventType = std::variant<BoardEventType, ChannelEventType, CommentEventType, ReactionEventType,
                                       NuvloEventType, WorkspaceEventType, ViewEventType>;

        // workspace, view, nuvlo, comment, reaction, group, board
        std::variant<WorkspaceChangeEvent, ViewChangeEvent, NuvloChangeEvent, CommentChangeEvent, ReactionChangeEvent,
                     GroupChangeEvent, BoardChangeEvent>
            value;
        bool operator==(const LatestChangeEvent&) const = default;
    };

    struct CodeData {
        std::int64_t version = 0;
        LatestChangeEvent latestChangeEvent;
        Trigger trigger;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("version", &CodeData::version),
                              required("latestChangeEvent", &CodeData::latestChangeEvent),
                              required("trigger", &CodeData::trigger)};
        }
        bool operator==(const CodeData&) const = default;
    };

    std::map<std::string, CodeData> codes;

    static constexpr auto codingFields() { return std::tuple{coding::required("codes", &ChangeNotifyData::codes)}; }
    bool operator==(const ChangeNotifyData&) const = default;
};

// The category and event of an event name, looked up in the categories in a fixed order (board,
// channel, comment, reaction, post, workspace, view); nothing for any other text.
std::optional<ChangeNotifyData::LatestChangeEvent::EventType> changeEventType(std::string_view name);

}  // namespace nuvlo::socketsupport

NUVLO_DECLARE_DECODER(nuvlo::socketsupport::ChangeNotifyData);
NUVLO_DECLARE_DECODER(nuvlo::socketsupport::ChangeNotifyData::LatestChangeEvent);
