// Decoding of change notifications: the category of an event name, the category's case and the
// case's payload, each read from the same flat event object.

#include "NuvloSocketSupport/ChangeNotifyData.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <utility>

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Coding/EventDecoder.h"

namespace nuvlo::socketsupport {

namespace {

using core::coding::DecodingErrorKind;
using core::coding::ValueReader;

namespace events = core::coding::events;
using Latest = ChangeNotifyData::LatestChangeEvent;

template <class Category>
using CaseDecoder = Category (*)(const ValueReader& eventObject);

// Where the parser's events put a case's "eventData": no sink for a case without a payload.
struct EventDataSlot {
    const events::Sink* sink = nullptr;
    void* target = nullptr;
};

// Makes the case of `event` in `latest` and tells where its payload's data goes.
template <class EventType>
using CaseStart = EventDataSlot (*)(Latest& latest, EventType event);

// Takes the whole event object rather than its "eventData" member, because the payload type holds
// both the event and its data.
template <class Category, class Payload>
Category payloadCase(const ValueReader& eventObject) {
    return Category{core::coding::decode<Payload>(eventObject)};
}

// The counterpart of payloadCase for parser events: the name has been read but the data has not,
// so the case is made with an empty payload first and the parser then fills that payload in place.
template <class Category, class Payload, class EventType>
EventDataSlot payloadStart(Latest& latest, EventType event) {
    // The two levels are a category in `latest.value` and a case in the category's own `value`.
    // The reference has to be taken after the emplace, from the object that stays in `latest`; one
    // into a temporary category would dangle as soon as the data arrived.
    auto& payload = std::get<Payload>(latest.value.emplace<Category>(Category{Payload{}}).value);
    // The event sink fills only `eventData`, so the name must be stored here. It matters where two
    // names share one payload type.
    payload.event = event;
    // The target is a raw pointer into the change's entry in `codes`. It stays good while other
    // codes are added, since std::map does not move its nodes, but it would dangle if the entry
    // were erased or the case emplaced again.
    return {&events::sinkOf<typename Payload::EventData, void>(), &payload.eventData};
}

template <class Category, class Case>
Category payloadlessCase(const ValueReader&) {
    // The event object is not read any further: the name alone settles the case, and an
    // "eventData" beside it is ignored.
    return Category{Case{}};
}

template <class Category, class Case, class EventType>
EventDataSlot payloadlessStart(Latest& latest, EventType) {
    latest.value.emplace<Category>(Category{Case{}});
    // An empty slot has a null sink, which latestKey takes as "skip the data" and latestEnd as
    // "the data may be missing".
    return {};
}

// One row per event name of a category, read from the tree or from parser events; a name
// without a case has neither.
template <class EventType, class Category>
struct CaseRow {
    // Rows are found by a linear search on this value and the first match with a function counts,
    // so an event should stand in one row only.
    EventType event;
    // Null marks a name without a case; hasChangeCase tests this pointer and not `start`, so the
    // two must be null together.
    CaseDecoder<Category> decode;
    CaseStart<EventType> start;
};

template <class Category, class Payload, class EventType>
constexpr CaseRow<EventType, Category> withPayload(EventType event) {
    return {event, &payloadCase<Category, Payload>, &payloadStart<Category, Payload, EventType>};
}

// The event is taken from the case type itself, so row and case cannot disagree. The const is
// stripped because decltype of a constant member is a const type, while the rows of one std::array
// must all have the same type.
template <class Category, class Case, class EventType = std::remove_const_t<decltype(Case::event)>>
constexpr CaseRow<EventType, Category> payloadless() {
    return {Case::event, &payloadlessCase<Category, Case>, &payloadlessStart<Category, Case, EventType>};
}

// Lists a name that is known but has no case here. Leaving the row out instead would make
// hasChangeCase answer true, and the change would then fail the notification rather than be set
// aside.
template <class Category, class EventType>
constexpr CaseRow<EventType, Category> caseless(EventType event) {
    return {event, nullptr, nullptr};
}

template <class Category, class EventType, std::size_t N>
Category decodeCategory(const ValueReader& eventObject, const std::array<CaseRow<EventType, Category>, N>& rows) {
    // Called for its check alone; the result is not used.
    eventObject.object();
    const auto event = eventObject.required<EventType>("event");
    for (const auto& row : rows) {
        // A caseless row is passed over like a row of another event, so both end in the failure
        // below the loop.
        if (row.event != event || row.decode == nullptr) continue;
        return row.decode(eventObject);
    }
    // Reached for an event with a caseless row or with no row. When a whole notification is
    // decoded, the caseless names have been set aside before, so this concerns a category or
    // change event decoded on its own, or a name missing from its table.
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
    // The value only has to be an object; its members are not read, as the case carries no
    // payload.
    eventObject.child("created", *created).object();
    return Category::created;
}

using WorkspaceRow = CaseRow<WorkspaceEventType, WorkspaceChangeEvent>;
using NuvloRow = CaseRow<NuvloEventType, NuvloChangeEvent>;
using CommentRow = CaseRow<CommentEventType, CommentChangeEvent>;
using ReactionRow = CaseRow<ReactionEventType, ReactionChangeEvent>;
using ViewRow = CaseRow<ViewEventType, ViewChangeEvent>;

// Only workspaceUpdated brings data. For the other six rows the parser path gets an empty slot, so
// a change such as MemberLeft is complete with its "event" alone.
constexpr std::array kWorkspaceRows{
    withPayload<WorkspaceChangeEvent, WorkspaceChangeEvent::WorkspaceUpdatedEvent>(WorkspaceEventType::workspaceUpdated),
    payloadless<WorkspaceChangeEvent, WorkspaceChangeEvent::MemberCreated>(),
    payloadless<WorkspaceChangeEvent, WorkspaceChangeEvent::MemberLeft>(),
    payloadless<WorkspaceChangeEvent, WorkspaceChangeEvent::MemberSpaceUpdated>(),
    payloadless<WorkspaceChangeEvent, WorkspaceChangeEvent::MemberUpdated>(),
    payloadless<WorkspaceChangeEvent, WorkspaceChangeEvent::MemberRemoved>(),
    payloadless<WorkspaceChangeEvent, WorkspaceChangeEvent::Dismiss>(),
};

// The four caseless rows at the end are what hasChangeCase finds for this category. Two similar
// names differ here: channelPinNuvloRankChanged has a payload, while nuvloPinRankUpdated is set
// aside.
constexpr std::array kNuvloRows{
    withPayload<NuvloChangeEvent, NuvloChangeEvent::NuvloCreatedEvent>(NuvloEventType::nuvloCreated),
    withPayload<NuvloChangeEvent, NuvloChangeEvent::NuvloUpdatedEvent>(NuvloEventType::nuvloUpdated),
    withPayload<NuvloChangeEvent, NuvloChangeEvent::NuvloDeletedEvent>(NuvloEventType::nuvloDeleted),
    withPayload<NuvloChangeEvent, NuvloChangeEvent::NuvloMovedEvent>(NuvloEventType::nuvloMoved),
    withPayload<NuvloChangeEvent, NuvloChangeEvent::NuvloViewdEvent>(NuvloEventType::nuvloViewed),
    withPayload<NuvloChangeEvent, NuvloChangeEvent::NuvloPinRankChangedEvent>(NuvloEventType::channelPinNuvloRankChanged),
    withPayload<NuvloChangeEvent, NuvloChangeEvent::NuvloStarredEvent>(NuvloEventType::nuvloStarred),
    withPayload<NuvloChangeEvent, NuvloChangeEvent::NuvloUnstarredEvent>(NuvloEventType::nuvloUnStarred),
    caseless<NuvloChangeEvent>(NuvloEventType::nuvloPinned),
    caseless<NuvloChangeEvent>(NuvloEventType::nuvloUnpinned),
    caseless<NuvloChangeEvent>(NuvloEventType::nuvloPinRankUpdated),
    caseless<NuvloChangeEvent>(NuvloEventType::channelNuvloRankChanged),
};

// threadsUnreadCountUpdated and dMUnreadCountUpdated share one payload type, so a reader of the
// decoded change has to look at the payload's `event` to tell which count it holds.
constexpr std::array kCommentRows{
    withPayload<CommentChangeEvent, CommentChangeEvent::CommentCreatedEvent>(CommentEventType::commentCreated),
    withPayload<CommentChangeEvent, CommentChangeEvent::CommentDeletedEvent>(CommentEventType::commentDeleted),
    withPayload<CommentChangeEvent, CommentChangeEvent::StatusCommentCreatedEvent>(CommentEventType::statusCommentCreated),
    withPayload<CommentChangeEvent, CommentChangeEvent::ThreadsUnreadCountUpdatedEvent>(
        CommentEventType::threadsUnreadCountUpdated),
    withPayload<CommentChangeEvent, CommentChangeEvent::ThreadsUnreadCountUpdatedEvent>(
        CommentEventType::dMUnreadCountUpdated),
};

// Reactions to a comment have payload types of their own, since their data also names the comment.
constexpr std::array kReactionRows{
    withPayload<ReactionChangeEvent, ReactionChangeEvent::ReactionCreatedEvent>(ReactionEventType::reactionCreated),
    withPayload<ReactionChangeEvent, ReactionChangeEvent::ReactionDeletedEvent>(ReactionEventType::reactionDeleted),
    withPayload<ReactionChangeEvent, ReactionChangeEvent::CommentReactionCreatedEvent>(
        ReactionEventType::commentReactionCreated),
    withPayload<ReactionChangeEvent, ReactionChangeEvent::CommentReactionDeletedEvent>(
        ReactionEventType::commentReactionDeleted),
};

// The channelFieldUpdated payload has data without fields, yet it is still a payload with a sink.
// From parser events its "eventData" must therefore be present, unlike that of a payloadless case.
constexpr std::array kViewRows{
    withPayload<ViewChangeEvent, ViewChangeEvent::GroupFieldUpdatedEvent>(ViewEventType::channelFieldUpdated),
    caseless<ViewChangeEvent>(ViewEventType::channelViewUpdated),
};

}  // namespace

std::optional<ChangeNotifyData::LatestChangeEvent::EventType> changeEventType(std::string_view name) {
    using EventType = ChangeNotifyData::LatestChangeEvent::EventType;
    // Every change of every notification is looked up here: one table of all names, built once
    // in the categories' order, so a name of two categories would keep the first.
    static const std::unordered_map<std::string_view, EventType> table = [] {
        // The keys are views and not copies, so the texts in the enum case lists must live as long
        // as this table.
        std::unordered_map<std::string_view, EventType> names;
        const auto add = [&names](auto category) {
            // The argument passed to `add` serves only to carry the enum type; its value is never
            // used.
            for (const auto& [event, text] : core::coding::EnumCases<decltype(category)>::cases) {
                // emplace leaves an existing key alone, which is what makes the first category
                // win.
                names.emplace(text, EventType(event));
            }
        };
        // The order of these calls is the documented lookup order, so moving one could change the
        // category of a name that two enums share.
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
    // The match is exact, including upper and lower case. An empty result makes both decoding
    // paths set the change aside.
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// Only the post and view tables contain caseless rows, so only those two are searched. A caseless
// row added to another table has no effect until that category is tested here as well.
bool hasChangeCase(const ChangeNotifyData::LatestChangeEvent::EventType& type) {
    const auto inRows = [](auto event, const auto& rows) {
        for (const auto& row : rows) {
            if (row.event == event) return row.decode != nullptr;
        }
        // An event with no row at all counts as having a case. It is then not set aside, and the
        // missing row shows up as a decoding failure.
        return true;
    };
    if (const auto* event = std::get_if<NuvloEventType>(&type)) return inRows(*event, kNuvloRows);
    if (const auto* event = std::get_if<ViewEventType>(&type)) return inRows(*event, kViewRows);
    return true;
}

// Decoding from parser events. The value tree looks at a change's event name before anything
// else and sets the change aside when it has no case; from events, the name must come before
// the event's data for that (as the service sends it). Whatever cannot be decided on the way (a
// name after the data, a duplicate key, a group or board event) refuses, and the value tree
// decides.
namespace {

using events::Frame;
using events::FrameStack;
using events::Scalar;
using events::Sink;

// The change being read: changes do not nest, so one per thread serves every notification.
struct PendingChange {
    // Set by codeKey for each change and used until changeEnd; outside that span the pointer and
    // the iterator may refer to a notification that is gone.
    ChangeNotifyData* owner = nullptr;
    // Stays valid while further codes are inserted, because std::map insertions keep iterators.
    // Only the erase in changeEnd ends it.
    std::map<std::string, ChangeNotifyData::CodeData>::iterator entry;
    bool skipped = false;
    // A copy of the name, since it is needed in changeEnd, after the rest of the change has been
    // read.
    std::string skippedEvent;
    EventDataSlot eventData;  // no sink: nothing of "eventData" is read
};

thread_local PendingChange pendingChange;

// Holds only for frames pushed with the pending change as target, those of a change, its latest
// event and the event name. The frames of the notification and of "codes" point to a
// ChangeNotifyData instead.
PendingChange& pendingOf(const Frame& frame) { return *static_cast<PendingChange*>(frame.target); }

// Returns false when no row can start the event, which refuses the parser path and leaves the
// verdict to decodeCategory on the value tree.
template <class EventType, class Category, std::size_t N>
bool startFromRows(PendingChange& change, EventType event, const std::array<CaseRow<EventType, Category>, N>& rows) {
    for (const auto& row : rows) {
        if (row.event != event || row.start == nullptr) continue;
        change.eventData = row.start(change.entry->second.latestChangeEvent, event);
        return true;
    }
    return false;
}

// The event name: sets the change aside, or makes its case.
bool eventName(Frame& frame, const Scalar& value) {
    // A name that is not a string is refused here and not set aside; the value tree then reports
    // the wrong type.
    if (value.kind != Scalar::Kind::string) return false;
    PendingChange& change = pendingOf(frame);
    const auto type = changeEventType(value.text);
    // This must stay the same test as in the ChangeNotifyData decoder below, or the two paths
    // would skip different changes.
    if (!type || !hasChangeCase(*type)) {
        change.skipped = true;
        change.skippedEvent.assign(value.text);
        return true;
    }
    // The category is known only at run time but each table has its own row type, so the visit
    // picks the table by the type of the event.
    return std::visit(
        [&change](auto event) {
            using EventType = decltype(event);
            if constexpr (std::is_same_v<EventType, WorkspaceEventType>) {
                return startFromRows(change, event, kWorkspaceRows);
            } else if constexpr (std::is_same_v<EventType, NuvloEventType>) {
                return startFromRows(change, event, kNuvloRows);
            } else if constexpr (std::is_same_v<EventType, CommentEventType>) {
                return startFromRows(change, event, kCommentRows);
            } else if constexpr (std::is_same_v<EventType, ReactionEventType>) {
                return startFromRows(change, event, kReactionRows);
            } else if constexpr (std::is_same_v<EventType, ViewEventType>) {
                return startFromRows(change, event, kViewRows);
            } else {
                return false;  // groups and boards
            }
        },
        *type);
}

constexpr Sink kEventNameSink{.scalar = &eventName};

// Clears the bits for the new object, so that keys are counted per object. Without it, bits left
// in the frame could make a first key look like a repeated one.
bool beginMembers(Frame& frame) {
    frame.seen = 0;
    return true;
}

// Marks `bit` read; false when it was already.
bool firstTime(Frame& frame, std::uint64_t bit) {
    if ((frame.seen & bit) != 0) return false;
    frame.seen |= bit;
    return true;
}

// {"event": ..., "eventData": ...}
constexpr std::uint64_t kEventBit = 1;
constexpr std::uint64_t kEventDataBit = 2;

bool latestKey(Frame& frame, std::string_view name, FrameStack& frames) {
    PendingChange& change = pendingOf(frame);
    // The bit is set before the push, so a second "event" is refused before it could replace the
    // case that the data's target points into.
    if (name == "event") return firstTime(frame, kEventBit) && frames.push(kEventNameSink, &change);
    if (name == "eventData") {
        // Data that comes first has no target yet. With {"eventData": ..., "event": ...}, `seen`
        // is still 0 at the first key, so the object is refused.
        if ((frame.seen & kEventBit) == 0 || !firstTime(frame, kEventDataBit)) return false;
        // The data of an unknown event can have any shape, so it is passed over without being
        // decoded.
        if (change.skipped || change.eventData.sink == nullptr) return frames.push(events::skipSink, nullptr);
        return frames.push(*change.eventData.sink, change.eventData.target);
    }
    return frames.push(events::skipSink, nullptr);
}

// The event is required in all cases, the data only where the case has a sink. With a payload,
// `seen` must be 3; a value of 1 means the data is missing and refuses. For a skipped or
// payloadless event, 1 is enough.
bool latestEnd(Frame& frame) {
    const PendingChange& change = pendingOf(frame);
    if ((frame.seen & kEventBit) == 0) return false;
    return change.skipped || change.eventData.sink == nullptr || (frame.seen & kEventDataBit) != 0;
}

constexpr Sink kLatestSink{.beginObject = &beginMembers, .key = &latestKey, .endObject = &latestEnd};

// {"version": ..., "latestChangeEvent": ..., "trigger": ...}
constexpr std::uint64_t kVersionBit = 1;
constexpr std::uint64_t kLatestBit = 2;
constexpr std::uint64_t kTriggerBit = 4;

bool changeKey(Frame& frame, std::string_view name, FrameStack& frames) {
    PendingChange& change = pendingOf(frame);
    ChangeNotifyData::CodeData& data = change.entry->second;
    if (name == "version") {
        if (!firstTime(frame, kVersionBit)) return false;
        // Once the change is set aside, its version is no longer checked, just as the value tree
        // ignores it. If "version" comes before the event, it is decoded normally and dropped
        // later with the entry.
        if (change.skipped) return frames.push(events::skipSink, nullptr);
        return frames.push(events::sinkOf<std::int64_t, void>(), &data.version);
    }
    // Needs no test of `skipped`: only the event name inside this object sets it, and a second
    // "latestChangeEvent" is refused.
    if (name == "latestChangeEvent") return firstTime(frame, kLatestBit) && frames.push(kLatestSink, &change);
    if (name == "trigger") {
        if (!firstTime(frame, kTriggerBit)) return false;
        if (change.skipped) return frames.push(events::skipSink, nullptr);
        return frames.push(events::sinkOf<ChangeNotifyData::Trigger, void>(), &data.trigger);
    }
    return frames.push(events::skipSink, nullptr);
}

bool changeEnd(Frame& frame) {
    PendingChange& change = pendingOf(frame);
    // A change set aside needs neither version nor trigger, so the test of the bits below must not
    // come first.
    if (change.skipped) {
        // Has to run before the erase, since the code is read from the entry that the erase
        // destroys.
        change.owner->skipped.push_back({change.entry->first, std::move(change.skippedEvent)});
        change.owner->codes.erase(change.entry);
        return true;
    }
    // All three members are required: 1 | 2 | 4 is 7. A change without "trigger" ends with 3 and
    // is refused.
    return frame.seen == (kVersionBit | kLatestBit | kTriggerBit);
}

constexpr Sink kChangeSink{.beginObject = &beginMembers, .key = &changeKey, .endObject = &changeEnd};

bool acceptAll(Frame&) { return true; }

// Opens the entry of a code before anything of its change is read, so that the sinks can write
// straight into the map. The entry is taken out again if the change turns out to be skipped.
bool codeKey(Frame& frame, std::string_view code, FrameStack& frames) {
    auto& notification = *static_cast<ChangeNotifyData*>(frame.target);
    // Codes set aside are no longer in `codes`, so the insertion below would not notice a repeated
    // one; they have to be looked up separately.
    if (std::any_of(notification.skipped.begin(), notification.skipped.end(),
                    [code](const ChangeNotifyData::SkippedChange& skipped) { return skipped.code == code; })) {
        return false;
    }
    const auto [entry, inserted] = notification.codes.try_emplace(std::string(code));
    if (!inserted) return false;
    // Every field is set anew, because the object is shared by all changes on this thread. A
    // leftover `skipped` or data slot would otherwise apply to the next change.
    pendingChange.owner = &notification;
    pendingChange.entry = entry;
    pendingChange.skipped = false;
    pendingChange.skippedEvent.clear();
    pendingChange.eventData = {};
    return frames.push(kChangeSink, &pendingChange);
}

// Nothing is required of the object itself, so an empty "codes" gives a notification without
// changes.
constexpr Sink kCodesSink{.beginObject = &acceptAll, .key = &codeKey, .endObject = &acceptAll};

constexpr std::uint64_t kCodesBit = 1;

bool notificationBegin(Frame& frame) {
    auto& notification = *static_cast<ChangeNotifyData*>(frame.target);
    // Drops whatever the target held before. Old codes left in place would be taken for duplicates
    // by codeKey.
    notification.codes.clear();
    notification.skipped.clear();
    return beginMembers(frame);
}

bool notificationKey(Frame& frame, std::string_view name, FrameStack& frames) {
    if (name == "codes") return firstTime(frame, kCodesBit) && frames.push(kCodesSink, frame.target);
    return frames.push(events::skipSink, nullptr);
}

// A notification without "codes" is refused; other members are skipped and leave no bit.
bool notificationEnd(Frame& frame) { return frame.seen == kCodesBit; }

}  // namespace

// Defined here because the header only forward declares Sink and the callbacks are local to this
// file.
const events::Sink ChangeNotifyData::Events::sink{
    .beginObject = &notificationBegin, .key = &notificationKey, .endObject = &notificationEnd};

}  // namespace nuvlo::socketsupport

namespace ss = nuvlo::socketsupport;
using nuvlo::core::coding::ValueReader;

// The row tables sit in an unnamed namespace inside socketsupport, which is why they can be
// reached here as `ss::` names.
ss::WorkspaceChangeEvent nuvlo::core::coding::Coder<ss::WorkspaceChangeEvent>::decode(const ValueReader& reader) {
    return ss::decodeCategory(reader, ss::kWorkspaceRows);
}

ss::NuvloChangeEvent nuvlo::core::coding::Coder<ss::NuvloChangeEvent>::decode(const ValueReader& reader) {
    return ss::decodeCategory(reader, ss::kNuvloRows);
}

ss::CommentChangeEvent nuvlo::core::coding::Coder<ss::CommentChangeEvent>::decode(const ValueReader& reader) {
    return ss::decodeCategory(reader, ss::kCommentRows);
}

ss::ReactionChangeEvent nuvlo::core::coding::Coder<ss::ReactionChangeEvent>::decode(const ValueReader& reader) {
    return ss::decodeCategory(reader, ss::kReactionRows);
}

ss::ViewChangeEvent nuvlo::core::coding::Coder<ss::ViewChangeEvent>::decode(const ValueReader& reader) {
    return ss::decodeCategory(reader, ss::kViewRows);
}

// The reader stands on the same object that holds "event", so a group change decodes only if that
// object has a "created" object as well.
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
    // The type is tested first so that a value of another kind ends in the same failure as an
    // unknown name.
    if (event.json().is_string()) type = ss::changeEventType(event.string());
    // The visit below dereferences `type`, so an empty one must not get past this line.
    if (!type) event.fail(DecodingErrorKind::typeMismatch, "Wrong type for LatestChangeEventType");
    // The category reads the event object again, from its "event".
    return std::visit(
        [&](auto name) -> Latest {
            using Name = decltype(name);
            // Each branch returns through the lambda's declared result type, as std::visit needs
            // one common type for all alternatives.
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
                // Stops compilation if a category is added to EventType without a branch of its
                // own, instead of decoding it as a view change.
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
            // Read directly from the JSON value, so that a missing or odd member does not fail
            // here but in the regular decoding below, with its usual error.
            const auto* event = latest->get_object().if_contains("event");
            if (event != nullptr && event->is_string()) {
                const auto type = ss::changeEventType(event->get_string());
                if (!type || !ss::hasChangeCase(*type)) {
                    result.skipped.push_back({std::string(member.key()), std::string(event->get_string())});
                    // Leaves before the change is decoded, so a bad version, trigger or payload of
                    // an unknown event cannot fail the notification.
                    continue;
                }
            }
        }
        // Decodes version, event and trigger together; the event goes through the
        // LatestChangeEvent decoder above, which looks up the name once more.
        result.codes.emplace(std::string(member.key()), code.decode<ss::ChangeNotifyData::CodeData>());
    }
    return result;
}
