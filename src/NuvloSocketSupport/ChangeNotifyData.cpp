// Decoding of change notifications: the category of an event name, the category's case and the
// case's payload, each read from the same flat event object.

#include "NuvloSocketSupport/ChangeNotifyData.h"

#include <array>
#include <unordered_map>
#include <utility>

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo::socketsupport {

namespace {

using core::coding::DecodingErrorKind;
using core::coding::ValueReader;

template <class Category>
using CaseDecoder = Category (*)(const ValueReader& eventObject);

template <class Category, class Payload>
Category payloadCase(const ValueReader& eventObject) {
    return Category{core::coding::decode<Payload>(eventObject)};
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
                     "The event " + std::string(core::coding::rawValue(event)) + " has no case in " +
                         std::string(core::coding::EnumCases<EventType>::typeName) + ".");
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

// The categories whose names include some without a case.
using NuvloRow = CaseRow<NuvloEventType, NuvloChangeEvent>;
using ViewRow = CaseRow<ViewEventType, ViewChangeEvent>;

constexpr std::array kNuvloRows{
    NuvloRow{NuvloEventType::nuvloCreated, &payloadCase<NuvloChangeEvent, NuvloChangeEvent::NuvloCreatedEvent>},
    NuvloRow{NuvloEventType::nuvloUpdated, &payloadCase<NuvloChangeEvent, NuvloChangeEvent::NuvloUpdatedEvent>},
    NuvloRow{NuvloEventType::nuvloDeleted, &payloadCase<NuvloChangeEvent, NuvloChangeEvent::NuvloDeletedEvent>},
    NuvloRow{NuvloEventType::nuvloMoved, &payloadCase<NuvloChangeEvent, NuvloChangeEvent::NuvloMovedEvent>},
    NuvloRow{NuvloEventType::nuvloViewed, &payloadCase<NuvloChangeEvent, NuvloChangeEvent::NuvloViewdEvent>},
    NuvloRow{NuvloEventType::channelPinNuvloRankChanged, &payloadCase<NuvloChangeEvent, NuvloChangeEvent::NuvloPinRankChangedEvent>},
    NuvloRow{NuvloEventType::nuvloStarred, &payloadCase<NuvloChangeEvent, NuvloChangeEvent::NuvloStarredEvent>},
    NuvloRow{NuvloEventType::nuvloUnStarred, &payloadCase<NuvloChangeEvent, NuvloChangeEvent::NuvloUnstarredEvent>},
    NuvloRow{NuvloEventType::nuvloPinned, nullptr},
    NuvloRow{NuvloEventType::nuvloUnpinned, nullptr},
    NuvloRow{NuvloEventType::nuvloPinRankUpdated, nullptr},
    NuvloRow{NuvloEventType::channelNuvloRankChanged, nullptr},
};

constexpr std::array kViewRows{
    ViewRow{ViewEventType::channelFieldUpdated, &payloadCase<ViewChangeEvent, ViewChangeEvent::GroupFieldUpdatedEvent>},
    ViewRow{ViewEventType::channelViewUpdated, nullptr},
};

}  // namespace

std::optional<ChangeNotifyData::LatestChangeEvent::EventType> changeEventType(std::string_view name) {
    using EventType = ChangeNotifyData::LatestChangeEvent::EventType;
    // Every change of every notification is looked up here: one table of all names, built once
    // in the categories' order, so a name of two categories would keep the first.
    static const std::unordered_map<std::string_view, EventType> table = [] {
        std::unordered_map<std::string_view, EventType> names;
        const auto add = [&names](auto category) {
            for (const auto& [event, text] : core::coding::EnumCases<decltype(category)>::cases) {
                names.emplace(text, EventType(event));
            }
        };
        add(BoardEventType{});
        add(ChannelEventType{});
        add(CommentEventType{});
        add(ReactionEventType{});
        add(NuvloEventType{});
        add(WorkspaceEventType{});
        add(ViewEventType{});
        return names;
    }();
    const auto found = table.find(name);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

bool hasChangeCase(const ChangeNotifyData::LatestChangeEvent::EventType& type) {
    const auto inRows = [](auto event, const auto& rows) {
        for (const auto& row : rows) {
            if (row.event == event) return row.decode != nullptr;
        }
        return true;
    };
    if (const auto* event = std::get_if<NuvloEventType>(&type)) return inRows(*event, kNuvloRows);
    if (const auto* event = std::get_if<ViewEventType>(&type)) return inRows(*event, kViewRows);
    return true;
}

}  // namespace nuvlo::socketsupport

namespace ss = nuvlo::socketsupport;
using nuvlo::core::coding::ValueReader;

ss::WorkspaceChangeEvent nuvlo::core::coding::Coder<ss::WorkspaceChangeEvent>::decode(const ValueReader& reader) {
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

ss::NuvloChangeEvent nuvlo::core::coding::Coder<ss::NuvloChangeEvent>::decode(const ValueReader& reader) {
    return ss::decodeCategory(reader, ss::kNuvloRows);
}

ss::CommentChangeEvent nuvlo::core::coding::Coder<ss::CommentChangeEvent>::decode(const ValueReader& reader) {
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

ss::ReactionChangeEvent nuvlo::core::coding::Coder<ss::ReactionChangeEvent>::decode(const ValueReader& reader) {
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

ss::ViewChangeEvent nuvlo::core::coding::Coder<ss::ViewChangeEvent>::decode(const ValueReader& reader) {
    return ss::decodeCategory(reader, ss::kViewRows);
}

ss::GroupChangeEvent nuvlo::core::coding::Coder<ss::GroupChangeEvent>::decode(const ValueReader& reader) {
    return ss::decodeCreatedOnly<ss::GroupChangeEvent>(reader, "GroupChangeEvent");
}

ss::BoardChangeEvent nuvlo::core::coding::Coder<ss::BoardChangeEvent>::decode(const ValueReader& reader) {
    return ss::decodeCreatedOnly<ss::BoardChangeEvent>(reader, "BoardChangeEvent");
}

ss::ChangeNotifyData::LatestChangeEvent nuvlo::core::coding::Coder<ss::ChangeNotifyData::LatestChangeEvent>::decode(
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
                return {nuvlo::core::coding::decode<ss::BoardChangeEvent>(reader)};
            } else if constexpr (std::is_same_v<Name, ss::ChannelEventType>) {
                return {nuvlo::core::coding::decode<ss::GroupChangeEvent>(reader)};
            } else if constexpr (std::is_same_v<Name, ss::CommentEventType>) {
                return {nuvlo::core::coding::decode<ss::CommentChangeEvent>(reader)};
            } else if constexpr (std::is_same_v<Name, ss::ReactionEventType>) {
                return {nuvlo::core::coding::decode<ss::ReactionChangeEvent>(reader)};
            } else if constexpr (std::is_same_v<Name, ss::NuvloEventType>) {
                return {nuvlo::core::coding::decode<ss::NuvloChangeEvent>(reader)};
            } else if constexpr (std::is_same_v<Name, ss::WorkspaceEventType>) {
                return {nuvlo::core::coding::decode<ss::WorkspaceChangeEvent>(reader)};
            } else {
                static_assert(std::is_same_v<Name, ss::ViewEventType>);
                return {nuvlo::core::coding::decode<ss::ViewChangeEvent>(reader)};
            }
        },
        *type);
}

ss::ChangeNotifyData nuvlo::core::coding::Coder<ss::ChangeNotifyData>::decode(const ValueReader& reader) {
    reader.object();
    const ValueReader codes = reader.at("codes");
    ss::ChangeNotifyData result;
    for (const auto& member : codes.object()) {
        const ValueReader code = codes.child(member.key(), member.value());
        // An event name (a string) of a kind without a case here is set aside; anything else
        // decodes as usual, and a failure still fails the whole notification.
        if (const auto* latest = member.value().is_object() ? member.value().get_object().if_contains("latestChangeEvent")
                                                          : nullptr;
            latest != nullptr && latest->is_object()) {
            const auto* event = latest->get_object().if_contains("event");
            if (event != nullptr && event->is_string()) {
                const auto type = ss::changeEventType(event->get_string());
                if (!type || !ss::hasChangeCase(*type)) {
                    result.skipped.push_back({std::string(member.key()), std::string(event->get_string())});
                    continue;
                }
            }
        }
        result.codes.emplace(std::string(member.key()), code.decode<ss::ChangeNotifyData::CodeData>());
    }
    return result;
}
