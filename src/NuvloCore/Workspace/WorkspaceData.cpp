#include "NuvloCore/Workspace/WorkspaceData.h"

#include <NuvloDeployment.h>

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo::core {

std::string_view testWorkspaceDomainHost() noexcept {
    // The deployment names the test web host as host[:port]; the domain is the host alone.
    const std::string_view host(deployment::testWebHost);
    const auto colon = host.rfind(':');
    if (colon == std::string_view::npos) return host;
    const auto bracket = host.find(']');
    if (bracket != std::string_view::npos && bracket > colon) return host;  // a bracketed IPv6 address alone
    return host.substr(0, colon);
}

namespace {

template <class Payload>
const Payload* changed(const AnyDictionaryValue::Dictinoary& changes, std::string_view key) {
    const auto found = changes.find(std::string(key));
    if (found == changes.end()) return nullptr;
    return std::get_if<Payload>(&found->second.value);
}

// Dates arrive as numbers; a whole number of seconds is read as an integer, so both count.
std::optional<Date> changedDate(const AnyDictionaryValue::Dictinoary& changes, std::string_view key) {
    if (const auto* seconds = changed<double>(changes, key)) return Date::fromSecondsSince1970(*seconds);
    if (const auto* seconds = changed<std::int64_t>(changes, key)) {
        return Date::fromSecondsSince1970(static_cast<double>(*seconds));
    }
    return std::nullopt;
}

}  // namespace

void WorkspaceData::patch(const AnyDictionaryValue::Dictinoary& changes) {
    if (changes.empty()) return;
    const auto replaceText = [&](std::string_view key, std::string& field) {
        if (const auto* text = changed<std::string>(changes, key)) field = *text;
    };
    replaceText("workspaceId", workspaceID);
    replaceText("ownerId", ownerID);
    replaceText("name", name);
    if (const auto* number = changed<std::int64_t>(changes, "memberNum")) memberNum = *number;
    if (const auto* number = changed<std::int64_t>(changes, "removedMemberNum")) removedMemberNum = *number;
    replaceText("logo", logo);
    replaceText("domain", domain);
    replaceText("userId", userID);
    if (const auto date = changedDate(changes, "createAt")) createAt = *date;
    if (const auto date = changedDate(changes, "updateAt")) updateAt = *date;
    if (const auto* member = changed<AnyDictionaryValue::Dictinoary>(changes, "userMemberInfo")) {
        try {
            const auto json = coding::Coder<AnyDictionaryValue>::encode(AnyDictionaryValue{*member});
            userMemberInfo = coding::Coder<MemberData>::decode(coding::ValueReader(json));
        } catch (const coding::DecodingError&) {
            // A member record that does not decode leaves the user's membership as it was.
        } catch (const coding::EncodingError&) {
        }
    }
    if (const auto* flag = changed<bool>(changes, "hasUnread")) hasUnread = *flag;
}

}  // namespace nuvlo::core