// Decoding of change notifications: the category of an event name, the category's case and the
// case's payload, each read from the same flat event object.

#include "NuvloSocketSupport/ChangeNotifyData.h"

#include <array>
#include <utility>

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo::socketsupport {

namespace {

using coding::DecodingErrorKind;
using coding::ValueReader;

template <class Category>
using CaseDecoder = Category (*)(const ValueReader& eventObject);

template <class Category, class Payload>
Category payloadCase(const ValueReader& eventObject) {
    return Category{coding::decode<Payload>(eventObject)};
}

template <class Category, class Case>
Category payloadlessCase(const ValueReader&) {
    return Category{Case{}};
}

// One row per event name of a category; a name without a case has no decoder.
template <class EventType, class Category>
struct CaseRow {
    EventType event;
    CaseDecoder<Category> decode;
};

template <class Category, class EventType, std::size_t N>
Category decodeCategory(const ValueReader& eventObject, const std::array<CaseRow<EventType, Category>, N>& rows) {
    eventObject.object();
    const auto event = eventObject.required<EventType>("event");
    for (const auto& row : rows) {
        if (row.event != event || row.decode == nullptr) continue;
        return row.decode(eventObject);
    }
    eventObject.fail(DecodingErrorKind::dataCorrupted,
                     "The event " + std::string(coding::rawValue(event)) + " has no case in " +
                         std::string(coding::EnumCases<EventType>::typeName) + ".");
}

// Groups and boards: exactly one member named "created" (an object) selects `created`; the
// service's event objects have none.
template <class Category>
Category decodeCreatedOnly(const ValueReader& eventObject, std::string_view typeName) {
    eventObject.object();
    const auto* created = eventObject.find("created");
    if (created == nullptr) {
        eventObject.fail(DecodingErrorKind::typeMismatch,
                         "Invalid number of keys found, expected one. (" + std::string(typeName) + ")");
    }
    eventObject.child("created", *created).object();
    return Category::created;
}

template <class T>
std::optional<T> enumOf(std::string_view name) {
    return coding::enumFromRawValue<T>(name);
}

}  // namespace

std::optional<ChangeNotifyData::LatestChangeEvent::EventType> changeEventType(std::string_view name) {
    using EventType = ChangeNotifyData::LatestChangeEvent::EventType;
    if (auto event = enumOf<BoardEventType>(name)) return EventType(*event);
    if (auto event = enumOf<ChannelEventType>(name)) return EventType(*event);
    if (auto event = enumOf<CommentEventType>(name)) return EventType(*event);
    if (auto event = enumOf<ReactionEventType>(name)) return EventType(*event);
    if (auto event = enumOf<NuvloEventType>(name)) return EventType(*event);
    if (auto event = enumOf<WorkspaceEventType>(name)) return EventType(*event);
    if (auto event = enumOf<ViewEventType>(name)) return EventType(*event);
    return std::nullopt;
}

}  // namespace nuvlo::socketsupport

namespace ss = nuvlo::socketsupport;
using nuvlo::coding::ValueReader;

ss::WorkspaceChangeEvent nuvlo::coding::Coder<ss::WorkspaceChangeEvent>::decode(const ValueReader& reader) {
    using C = ss::WorkspaceChangeEvent;
    using E = ss::WorkspaceEventType;
    using Row = ss::CaseRow<E, C>;
    static constexpr std::array rows{
        Row{E::workspaceUpdated, &ss::payloadCase<C, C::WorkspaceUpdatedEvent>},
        Row{E::memberCreated, &ss::payloadlessCase<C, C::MemberCreated>},
        Row{E::memberLeft, &ss::payloadlessCase<C, C::MemberLeft>},
        Row{E::memberSpaceUpdated, &ss::payloadlessCase<C, C::MemberSpaceUpdated>},
        Row{E::memberUpdated, &ss::payloadlessCase<C, C::MemberUpdated>},
        Row{E::memberRemoved, &ss::payloadlessCase<C, C::MemberRemoved>},
        Row{E::workspaceDismissed, &ss::payloadlessCase<C, C::Dismiss>},
    };
    return ss::decodeCategory(reader, rows);
}

ss::NuvloChangeEvent nuvlo::coding::Coder<ss::NuvloChangeEvent>::decode(const ValueReader& reader) {
    using C = ss::NuvloChangeEvent;
    using E = ss::NuvloEventType;
    using Row = ss::CaseRow<E, C>;
    static constexpr std::array rows{
        Row{E::nuvloCreated, &ss::payloadCase<C, C::NuvloCreatedEvent>},
        Row{E::nuvloUpdated, &ss::payloadCase<C, C::NuvloUpdatedEvent>},
        Row{E::nuvloDeleted, &ss::payloadCase<C, C::NuvloDeletedEvent>},
        Row{E::nuvloMoved, &ss::payloadCase<C, C::NuvloMovedEvent>},
        Row{E::nuvloViewed, &ss::payloadCase<C, C::NuvloViewdEvent>},
        Row{E::channelPinNuvloRankChanged, &ss::payloadCase<C, C::NuvloPinRankChangedEvent>},
        Row{E::nuvloStarred, &ss::payloadCase<C, C::NuvloStarredEvent>},
        Row{E::nuvloUnStarred, &ss::payloadCase<C, C::NuvloUnstarredEvent>},
        Row{E::nuvloPinned, nullptr},
        Row{E::nuvloUnpinned, nullptr},
        Row{E::nuvloPinRankUpdated, nullptr},
        Row{E::channelNuvloRankChanged, nullptr},
    };
    return ss::decodeCategory(reader, rows);
}

ss::CommentChangeEvent nuvlo::coding::Coder<ss::CommentChangeEvent>::decode(const ValueReader& reader) {
    using C = ss::CommentChangeEvent;
    using E = ss::CommentEventType;
    using Row = ss::CaseRow<E, C>;
    static constexpr std::array rows{
        Row{E::commentCreated, &ss::payloadCase<C, C::CommentCreatedEvent>},
        Row{E::commentDeleted, &ss::payloadCase<C, C::CommentDeletedEvent>},
        Row{E::statusCommentCreated, &ss::payloadCase<C, C::StatusCommentCreatedEvent>},
        Row{E::threadsUnreadCountUpdated, &ss::payloadCase<C, C::ThreadsUnreadCountUpdatedEvent>},
        Row{E::dMUnreadCountUpdated, &ss::payloadCase<C, C::ThreadsUnreadCountUpdatedEvent>},
    };
    return ss::decodeCategory(reader, rows);
}

ss::ReactionChangeEvent nuvlo::coding::Coder<ss::ReactionChangeEvent>::decode(const ValueReader& reader) {
    using C = ss::ReactionChangeEvent;
    using E = ss::ReactionEventType;
    using Row = ss::CaseRow<E, C>;
    static constexpr std::array rows{
        Row{E::reactionCreated, &ss::payloadCase<C, C::ReactionCreatedEvent>},
        Row{E::reactionDeleted, &ss::payloadCase<C, C::ReactionDeletedEvent>},
        Row{E::commentReactionCreated, &ss::payloadCase<C, C::CommentReactionCreatedEvent>},
        Row{E::commentReactionDeleted, &ss::payloadCase<C, C::CommentReactionDeletedEvent>},
    };
    return ss::decodeCategory(reader, rows);
}

ss::ViewChangeEvent nuvlo::coding::Coder<ss::ViewChangeEvent>::decode(const ValueReader& reader) {
    using C = ss::ViewChangeEvent;
    using E = ss::ViewEventType;
    using Row = ss::CaseRow<E, C>;
    static constexpr std::array rows{
        Row{E::channelFieldUpdated, &ss::payloadCase<C, C::GroupFieldUpdatedEvent>},
        Row{E::channelViewUpdated, nullptr},
    };
    return ss::decodeCategory(reader, rows);
}

ss::GroupChangeEvent nuvlo::coding::Coder<ss::GroupChangeEvent>::decode(const ValueReader& reader) {
    return ss::decodeCreatedOnly<ss::GroupChangeEvent>(reader, "GroupChangeEvent");
}

ss::BoardChangeEvent nuvlo::coding::Coder<ss::BoardChangeEvent>::decode(const ValueReader& reader) {
    return ss::decodeCreatedOnly<ss::BoardChangeEvent>(reader, "BoardChangeEvent");
}

ss::ChangeNotifyData::LatestChangeEvent nuvlo::coding::Coder<ss::ChangeNotifyData::LatestChangeEvent>::decode(
    const ValueReader& reader) {
    using Latest = ss::ChangeNotifyData::LatestChangeEvent;
    reader.object();
    const ValueReader event = reader.at("event");
    std::optional<Latest::EventType> type;
    if (event.json().is_string()) type = ss::changeEventType(event.string());
    if (!type) event.fail(DecodingErrorKind::typeMismatch, "Wrong type for LatestChangeEventType");
    // The category reads the event object again, from its "event".
    return std::visit(
        [&](auto name) -> Latest {
            using Name = decltype(name);
            if constexpr (std::is_same_v<Name, ss::BoardEventType>) {
                return {nuvlo::coding::decode<ss::BoardChangeEvent>(reader)};
            } else if constexpr (std::is_same_v<Name, ss::ChannelEventType>) {
                return {nuvlo::coding::decode<ss::GroupChangeEvent>(reader)};
            } else if constexpr (std::is_same_v<Name, ss::CommentEventType>) {
                return {nuvlo::coding::decode<ss::CommentChangeEvent>(reader)};
            } else if constexpr (std::is_same_v<Name, ss::ReactionEventType>) {
                return {nuvlo::coding::decode<ss::ReactionChangeEvent>(reader)};
            } else if constexpr (std::is_same_v<Name, ss::NuvloEventType>) {
                return {nuvlo::coding::decode<ss::NuvloChangeEvent>(reader)};
            } else if constexpr (std::is_same_v<Name, ss::WorkspaceEventType>) {
                return {nuvlo::coding::decode<ss::WorkspaceChangeEvent>(reader)};
            } else {
                static_assert(std::is_same_v<Name, ss::ViewEventType>);
                return {nuvlo::coding::decode<ss::ViewChangeEvent>(reader)};
            }
        },
        *type);
}

ss::ChangeNotifyData nuvlo::coding::Coder<ss::ChangeNotifyData>::decode(const ValueReader& reader) {
    return RecordCoder<ss::ChangeNotifyData>::decode(reader);
}
