#pragma once

#include <array>
#include <string_view>
#include <tuple>
#include <utility>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::socketsupport {

// A member's presence in a room, as room requests and room notifications carry it:
// {"mode": "online"} or {"mode": "offline"}.
struct RoomStatus {
    enum class Mode { online, offline };

    Mode mode = Mode::online;

    static constexpr auto codingFields() { return std::tuple{core::coding::required("mode", &RoomStatus::mode)}; }
    bool operator==(const RoomStatus&) const = default;
};

}  // namespace nuvlo::socketsupport

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::socketsupport::RoomStatus::Mode> {
    using T = nuvlo::socketsupport::RoomStatus::Mode;
    static constexpr std::string_view typeName = "Mode";
    static constexpr std::array cases{std::pair{T::online, std::string_view("online")},
                                      std::pair{T::offline, std::string_view("offline")}};
};
