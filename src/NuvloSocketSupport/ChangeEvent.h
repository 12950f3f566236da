#pragma once

#include <tuple>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::socketsupport {

// The shape of every change payload: the event name that selected it (a value of its category's
// event enumeration) and its own data, read from one flat change-event object
// {"event": ..., "eventData": ...}. `Tag` keeps payloads with the same data apart (created and
// updated posts, starred and unstarred). Payloads are only ever decoded.
template <class EventType, class Data, class Tag>
struct ChangeEvent {
    using EventData = Data;

    EventType event{};
    EventData eventData{};

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("event", &ChangeEvent::event), required("eventData", &ChangeEvent::eventData)};
    }
    bool operator==(const ChangeEvent&) const = default;
};

// A case of a change category that carries no payload.
template <auto kEvent>
struct PayloadlessCase {
    static constexpr auto event = kEvent;
    bool operator==(const PayloadlessCase&) const = default;
};

}  // namespace nuvlo::socketsupport
