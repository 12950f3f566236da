#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Date.h"
#include "NuvloCore/Workspace/AnyDictionaryValue.h"
#include "NuvloCore/Hasher.h"
#include "NuvloCore/Workspace/MemberData.h"

namespace nuvlo::core {

// One workspace as the signed-in user sees it, with the user's own membership.
struct WorkspaceData {
    enum class Domain { empty, testWorkspaceDomain };
    enum class HasEmbedding { not_, inprogress, embedded };

    std::string workspaceID;
    std::string ownerID;
    std::string name;
    std::optional<std::int64_t> memberNum;
    std::optional<std::int64_t> removedMemberNum;
    std::string logo;
    std::string domain;
    std::string userID;
    Date createAt;
    Date updateAt;
    MemberData userMemberInfo;
    std::optional<bool> hasUnread;

    const std::string& id() const noexcept { return workspaceID; }

    // Applies the changed fields of a workspace-updated event. A field changes only when the map
    // holds its key with a value of the field's own kind; anything else leaves it as it was, and
    // no field ever becomes absent. Never fails.
    void patch(const AnyDictionaryValue::Dictinoary& changes);

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("workspaceId", &WorkspaceData::workspaceID),
                          required("ownerId", &WorkspaceData::ownerID),
                          required("name", &WorkspaceData::name),
                          optional("memberNum", &WorkspaceData::memberNum),
                          optional("removedMemberNum", &WorkspaceData::removedMemberNum),
                          required("logo", &WorkspaceData::logo),
                          required("domain", &WorkspaceData::domain),
                          required("userId", &WorkspaceData::userID),
                          required("createAt", &WorkspaceData::createAt),
                          required("updateAt", &WorkspaceData::updateAt),
                          required("userMemberInfo", &WorkspaceData::userMemberInfo),
                          optional("hasUnread", &WorkspaceData::hasUnread)};
    }
    bool operator==(const WorkspaceData&) const = default;
};

// The host name of the service's test workspace domain (deployment data).
std::string_view testWorkspaceDomainHost() noexcept;

}  // namespace nuvlo::core
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::WorkspaceData::Domain> {
    using Domain = nuvlo::core::WorkspaceData::Domain;
    static constexpr std::string_view typeName = "Domain";
    static inline const std::array cases{std::pair{Domain::empty, std::string_view("")},
                                         std::pair{Domain::testWorkspaceDomain, nuvlo::core::testWorkspaceDomainHost()}};
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::WorkspaceData::HasEmbedding> {
    using HasEmbedding = nuvlo::core::WorkspaceData::HasEmbedding;
    static constexpr std::string_view typeName = "HasEmbedding";
    static constexpr std::array cases{std::pair{HasEmbedding::not_, std::string_view("Not")},
                                      std::pair{HasEmbedding::inprogress, std::string_view("Inprogress")},
                                      std::pair{HasEmbedding::embedded, std::string_view("Embedded")}};
};

NUVLO_DECLARE_CODER(nuvlo::core::WorkspaceData);
NUVLO_STD_HASH(nuvlo::core::WorkspaceData);
