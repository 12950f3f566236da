#pragma once

// Helpers of the AI assistant record tests: samples shared by several files, and a way to
// compare JSON that holds fresh identifiers.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <string_view>

#include "WorkspaceTestSupport.h"

namespace aiagent_test {

using namespace workspace_test;

inline const std::string kPost =
    R"({"nuvloId":"n1","allowGuestMemberComment":true,"allowGuestMemberReact":false,)"
    R"("allowWorkspaceMemberComment":true,"allowWorkspaceMemberReact":true,"authorMemberInfo":)" +
    std::string(kMinimalMember) +
    R"(,"blocks":[{"id":"b1","type":"hr","indent":0}],"commentCounts":0,"createAt":1700000000,"hasStarred":false,)"
    R"("isPinned":false,"isPublic":true,"lastViewInfo":{},"reactionInfo":[],"groupInfo":{},"title":"Capture",)"
    R"("viewedMemberInfo":{"counts":0,"members":[]},"editingMemberInfo":[]})";

inline const std::string kFieldInfo =
    R"({"fieldId":"f1","name":"Status","display":true,"type":"single_select","required":false})";

inline bool isFreshIdentifier(std::string_view text) {
    static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    return std::regex_match(text.begin(), text.end(), uuid);
}

// The JSON text with each distinct fresh identifier replaced by "#1", "#2", ... in the order of
// first appearance, so that a test states which fields share an identifier and which do not.
inline std::string maskingIdentifiers(const std::string& json) {
    static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::map<std::string, int> numbers;
    std::string masked;
    auto last = json.cbegin();
    for (std::sregex_iterator match(json.begin(), json.end(), uuid), end; match != end; ++match) {
        masked.append(last, (*match)[0].first);
        const auto [entry, added] = numbers.try_emplace(match->str(), static_cast<int>(numbers.size()) + 1);
        masked += "#" + std::to_string(entry->second);
        last = (*match)[0].second;
    }
    masked.append(last, json.cend());
    return masked;
}

}  // namespace aiagent_test
