#pragma once

// The payload of a "change_notify" frame: a map from change codes to one change each. A change
// is one flat event object, {"event": <name>, "eventData": {...}}, whose name selects its
// category (LatestChangeEvent) and, within it, its case and payload. A change whose event name
// this client does not know, or knows without a case for it, is set aside in `skipped` and the
// other changes of the notification are kept: a newer service may add kinds of events. Any other
// change that fails to decode fails the whole notification. Only ever decoded.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloSocketSupport/CategoryChangeEvents.h"
#include "NuvloSocketSupport/ChangeEventNames.h"

namespace nuvlo::core::coding::events {
struct Sink;
}

namespace nuvlo::socketsupport {

struct ChangeNotifyData {
    struct Trigger {
        std::optional<std::string> nuvloTraceID;

        static constexpr auto codingFields() {
            return std::tuple{core::coding::optional("nuvloTraceId", &Trigger::nuvloTraceID)};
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
            using namespace core::coding;
            return std::tuple{required("version", &CodeData::version),
                              required("latestChangeEvent", &CodeData::latestChangeEvent),
                              required("trigger", &CodeData::trigger)};
        }
        bool operator==(const CodeData&) const = default;
    };

    // A change left out because its event is of a kind this client has no case for.
    struct SkippedChange {
        std::string code;
        std::string event;
        bool operator==(const SkippedChange&) const = default;
    };

    std::map<std::string, CodeData> codes;
    std::vector<SkippedChange> skipped;  // in the order of the codes

    struct Events;  // the decoder's sink of parser events

    bool operator==(const ChangeNotifyData&) const = default;
};

// The category and event of an event name, looked up in the categories in a fixed order (board,
// channel, comment, reaction, post, workspace, view); nothing for any other text.
std::optional<ChangeNotifyData::LatestChangeEvent::EventType> changeEventType(std::string_view name);

// Whether the client has a case for the event: false for the names it knows without one.
bool hasChangeCase(const ChangeNotifyData::LatestChangeEvent::EventType& type);

}  // namespace nuvlo::socketsupport

// Notifications arrive many times a second and carry whole posts: they are also decoded straight
// from the parser's events (a change whose event name comes after its data, or any duplicate key,
// is left to the value tree, which decides as always).
struct nuvlo::socketsupport::ChangeNotifyData::Events {
    static constexpr bool usable = true;
    static const core::coding::events::Sink sink;
};

template <>
struct nuvlo::core::coding::Coder<nuvlo::socketsupport::ChangeNotifyData> {
    using Events = nuvlo::socketsupport::ChangeNotifyData::Events;
    static nuvlo::socketsupport::ChangeNotifyData decode(const ::nuvlo::core::coding::ValueReader& reader);
};
NUVLO_DECLARE_DECODER(nuvlo::socketsupport::ChangeNotifyData::LatestChangeEvent);
