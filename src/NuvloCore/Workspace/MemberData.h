/*
 * Models a workspace membership and its JSON mapping. codingFields pairs each wire name with a
 * member pointer, the nested records have lists of their own, and the EnumCases tables below give
 * the wire text of the two enums. The coder and hash declared at the end build on these, so a new
 * member needs an entry in the list and a new enumerator needs a pair in its table. Posts and
 * reactions embed this record by value, so each holds its own copy.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Date.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

// One person's membership in one workspace.
struct MemberData {
    enum class Role { poster, anonymous, guest, admin, aasistant };
    enum class Status { normal, removed };

    // Every entry is optional. A present MemberSpace with nothing filled in is still unequal to an
    // absent one, since comparing optionals checks presence first. The same holds for an empty
    // sticker list against an absent one.
    struct MemberSpace {
        struct Sticker {
            std::string url;
            std::string desc;

            static constexpr auto codingFields() {
                using namespace coding;
                return std::tuple{required("url", &Sticker::url), required("desc", &Sticker::desc)};
            }
            bool operator==(const Sticker&) const = default;
        };

        std::optional<std::string> bio;
        std::optional<std::string> bgURL;
        std::optional<std::int64_t> position;
        std::optional<std::vector<Sticker>> stickers;
        std::optional<std::string> highlight;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{optional("bio", &MemberSpace::bio), optional("bgUrl", &MemberSpace::bgURL),
                              optional("position", &MemberSpace::position),
                              optional("stickers", &MemberSpace::stickers),
                              optional("highlight", &MemberSpace::highlight)};
        }
        bool operator==(const MemberSpace&) const = default;
    };

    std::string memberID;
    std::string name;
    Role role = Role::poster;
    Status status = Status::normal;
    std::string avatarURL;
    std::optional<MemberSpace> memberSpace;
    std::optional<std::string> email;
    // A plain integer, unlike createAt and updateAt, which are held as Date.
    std::optional<std::int64_t> lastNtfReadAt;
    // A number on the wire, unlike the string IDs elsewhere.
    std::optional<double> receiverID;
    std::optional<Date> updateAt;
    std::optional<Date> createAt;

    const std::string& id() const noexcept { return memberID; }

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("name", &MemberData::name),
                          required("role", &MemberData::role),
                          optional("email", &MemberData::email),
                          required("status", &MemberData::status),
                          required("avatarUrl", &MemberData::avatarURL),
                          optional("lastNtfReadAt", &MemberData::lastNtfReadAt),
                          required("memberId", &MemberData::memberID),
                          optional("memberSpace", &MemberData::memberSpace),
                          optional("receiverId", &MemberData::receiverID),
                          optional("createAt", &MemberData::createAt),
                          optional("updateAt", &MemberData::updateAt)};
    }
    // Compares all members, so two copies of one membership with the same memberID are unequal
    // once only their avatarURL differs. Compare id() to test for the same member.
    bool operator==(const MemberData&) const = default;
};

}  // namespace nuvlo::core
// C++ requires this specialisation to be declared before anything instantiates EnumCases for Role.
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::MemberData::Role> {
    using Role = nuvlo::core::MemberData::Role;
    static constexpr std::string_view typeName = "Role";
    // The wire text comes from this table and not from the enumerator names: Role::aasistant pairs
    // with "Assistant".
    static constexpr std::array cases{
        std::pair{Role::poster, std::string_view("Poster")}, std::pair{Role::anonymous, std::string_view("Anonymous")},
        std::pair{Role::guest, std::string_view("Guest")},   std::pair{Role::admin, std::string_view("Admin")},
        std::pair{Role::aasistant, std::string_view("Assistant")}};
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::MemberData::Status> {
    using Status = nuvlo::core::MemberData::Status;
    static constexpr std::string_view typeName = "Status";
    static constexpr std::array cases{std::pair{Status::normal, std::string_view("Normal")},
                                      std::pair{Status::removed, std::string_view("Removed")}};
};

NUVLO_DECLARE_CODER(nuvlo::core::MemberData);
// Stands at global scope because the macro specialises std::hash, which C++ does not allow from
// inside nuvlo::core.
NUVLO_STD_HASH(nuvlo::core::MemberData);
