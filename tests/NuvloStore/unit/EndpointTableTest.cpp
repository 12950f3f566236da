/*
 * Pins down the HTTP requests that the web API's cases turn into. A table pairs endpoints with the
 * method, path, query, content type and body expected of them, and the main test builds each
 * request through a repository and compares it part by part, stepping over the time and the trace
 * ID because they change with every read. It also counts the covered cases, so a new case without
 * a row fails. The remaining tests deal with token states, the changing values, the encoding of
 * IDs and query values that cannot be encoded.
 */
#include <gtest/gtest.h>

#include <QUrlQuery>
#include <QUrl>

#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloStore/StoreDeployment.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "NuvloStore/WebAPI/NuvloWebAPI.h"
#include "NuvloStore/WebAPI/NuvloWebRepository.h"
#include "OVWebRepositoryProvider/KeychainHelper.h"
#include "OVWebRepositoryProvider/APIError.h"
#include "OVWebRepositoryProvider/RequestBuilding.h"

namespace {

using nuvlo::store::NuvloAuthMiddleware;
using API = nuvlo::store::NuvloWebAPI;
using orvane::web::APIError;
using orvane::web::urlRequest;
using orvane::web::URLRequest;

constexpr const char* kBase = "https://api.test";
// Expected paths under workspace w1 start with this. It is written out instead of being built by
// the code under test, so a change to the real prefix shows up as a failure.
const std::string W = "/f2b/v1/workspaces/w1";

nuvlo::core::NuvloBlock block() {
    return nuvlo::core::coding::decodeJSON<nuvlo::core::NuvloBlock>(
        R"({"id":"b1","type":"rich_texts","indent":0,"elements":[{"id":"e1","type":"text","text":"Hi"}]})");
}
// The block as the document model writes it; the table embeds it unchanged.
std::string blockJSON() { return nuvlo::core::coding::encodeJSON(block()); }

// Fills a group listing query so that its encoded form can be written down exactly. The sort gets
// no field ID, which the expected text shows as "fieldId":null, and its cursor of 12 appears as
// the bare number "next":12.
nuvlo::core::NextQuery pagingQuery(bool withGroupBy) {
    nuvlo::core::NextQuery query;
    query.memberID = "m1";
    query.limit = 20;
    nuvlo::core::NextQuerySort sort;
    sort.type = "create_on";
    sort.isDescent = true;
    sort.next = nuvlo::core::NextQuerySort::Next{std::int64_t{12}};
    query.sorts = {sort};
    // The list is set but empty, and the expected query has no filters item for it. The statistics
    // query differs: its empty list is sent as filters=[].
    query.filters = std::vector<nuvlo::core::FilterData>{};
    // Without this filter the query still carries the item, as groupByFilters=null. With it the
    // item holds the whole filter as percent-encoded JSON, in which the one-string list becomes
    // ["x"].
    if (withGroupBy) {
        nuvlo::core::FilterData filter;
        filter.fieldID = "f1";
        filter.type = nuvlo::core::FieldInfo::FieldType::multiSelect;
        filter.value.value = nuvlo::core::FieldDatumValue::Strings{"x"};
        filter.filterOperator = nuvlo::core::FilterOperator::contains;
        query.groupByFilters = filter;
    }
    return query;
}

// Passing nullopt leaves the filterLogicalOperator item out altogether, while or_ is sent as OR
// between groupBy and filters. The empty group list inside groupBy is still written, as
// "groups":[].
API::ListGroupViewNuvlosStatQuery statisticsQuery(std::optional<nuvlo::core::FilterLogicalOperator> logical) {
    API::ListGroupViewNuvlosStatQuery query;
    query.groupBy = {"f1", nuvlo::core::FieldInfo::FieldType::singleSelect, {}};
    query.filterLogicalOperator = logical;
    return query;
}

API::PasswordLoginPayload login() {
    API::PasswordLoginPayload payload("ann@nuvlo.test", "pass word");
    // The boundary appears both in the Content-Type header and between the parts of the body.
    // Fixing it lets the table compare both as plain text.
    payload.boundary = "BOUNDARY";
    return payload;
}

// What one endpoint should turn into. The name only labels failures, and the other fields are
// compared with the built request.
struct Row {
    const char* name;
    API endpoint;
    const char* method;
    std::string path;    // with its own query items, when it has some
    std::string query;   // the endpoint query's items, after the common query's
    // Without a value the request must have no Content-Type header at all.
    std::optional<std::string> contentType;
    // Without a value the request must have no body, which is not the same as an empty one.
    std::optional<std::string> body;
};

// Builds the table afresh on each call. A case may have several rows, such as the three limits for
// listWorkspaceMembers, and their order does not matter because the test tracks coverage by the
// endpoint's variant index.
std::vector<Row> rows() {
    // Both signup forms post to the same path and differ in their parts. This one carries
    // validate_only with the value true and no profile data.
    API::SignupPayload::ValidateForm validate("ann@nuvlo.test", "123456");
    validate.boundary = "V";
    // The actual signup leaves validate_only out and adds the nickname, the avatar URL and the
    // password. Its boundary differs from the one above, so mixing up the two forms would show in
    // the header as well.
    API::SignupPayload::SignupForm signup("ann@nuvlo.test", "123456", "Ann", "https://a/x.png", "pw");
    signup.boundary = "S";
    const std::string json = "application/json";
    // Some rows pin down conversions. Dates lose their fraction towards zero: 1700000000.9 is sent
    // as 1700000000 and -2.5 as -2, where rounding down would give -3. Descending order is -1 and
    // ascending is 1. Member limits of 0 and -3 pass through unchanged. Optional fields without a
    // value are left out of the JSON, while empty lists are written as []. Deleting a reaction
    // sends a JSON body but has no Content-Type.
    return {
        {"getUserData", API::GetUserData{"u1"}, "GET", "/auth/user/u1", "", {}, {}},
        {"loginViaPassword", API::LoginViaPassword{login()}, "POST", "/auth/token", "",
         "multipart/form-data; boundary=BOUNDARY",
         "\r\n--BOUNDARY\r\nContent-Disposition: form-data; name=\"email\"\r\n\r\nann@nuvlo.test"
         "\r\n--BOUNDARY\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\npass word"
         "\r\n--BOUNDARY\r\nContent-Disposition: form-data; name=\"grant_type\"\r\n\r\nemail_password"
         "\r\n--BOUNDARY--\r\n"},
        {"sendCode", API::SendCode{{"ann@nuvlo.test", API::SendCodePayload::CodeType::reset}}, "POST", "/auth/sendcode",
         "", json, R"({"email":"ann@nuvlo.test","type":"reset"})"},
        {"updateUserData",
         API::UpdateUserData{"u1", {API::UpdateUserDataPayload::UpdateMask::nickname, std::nullopt, "Ann"}}, "PATCH",
         "/auth/user/u1", "", json, R"({"updateMask":"nickname","nickname":"Ann"})"},
        {"signup validate", API::Signup{API::SignupPayload::validate(validate)}, "POST", "/auth/signup", "",
         "multipart/form-data; boundary=V",
         "\r\n--V\r\nContent-Disposition: form-data; name=\"email\"\r\n\r\nann@nuvlo.test"
         "\r\n--V\r\nContent-Disposition: form-data; name=\"code\"\r\n\r\n123456"
         "\r\n--V\r\nContent-Disposition: form-data; name=\"validate_only\"\r\n\r\ntrue"
         "\r\n--V\r\nContent-Disposition: form-data; name=\"signup_type\"\r\n\r\nemail_code"
         "\r\n--V--\r\n"},
        {"signup actual", API::Signup{API::SignupPayload::actualSignup(signup)}, "POST", "/auth/signup", "",
         "multipart/form-data; boundary=S",
         "\r\n--S\r\nContent-Disposition: form-data; name=\"email\"\r\n\r\nann@nuvlo.test"
         "\r\n--S\r\nContent-Disposition: form-data; name=\"code\"\r\n\r\n123456"
         "\r\n--S\r\nContent-Disposition: form-data; name=\"signup_type\"\r\n\r\nemail_code"
         "\r\n--S\r\nContent-Disposition: form-data; name=\"nickname\"\r\n\r\nAnn"
         "\r\n--S\r\nContent-Disposition: form-data; name=\"avatar_url\"\r\n\r\nhttps://a/x.png"
         "\r\n--S\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\npw"
         "\r\n--S--\r\n"},
        {"listWorkspaces", API::ListWorkspaces{"u1"}, "GET", "/f2b/v1/workspaces?userId=u1", "", {}, {}},
        {"getWorkspaceInvitations", API::GetWorkspaceInvitations{"w1"}, "GET", "/f2b/v1/workspace/w1/workspaceInvitations",
         "", {}, {}},
        {"createWorkspaceInvitation",
         API::CreateWorkspaceInvitation{"w1", {"w1", "m1", nuvlo::core::MemberData::Role::aasistant, {"a.test"}, {}, false}},
         "POST", "/f2b/v1/workspace/w1/workspaceInvitations", "", json,
         R"({"workspaceId":"w1","memberId":"m1","role":"Assistant","allowedEmailDomains":["a.test"],)"
         R"("allowedEmails":[],"needConfirm":false})"},
        {"createWorkspace",
         API::CreateWorkspace{{"Team", "u1", "Ann", API::CreateWorkspacePayload::WorkspaceType::team, ""}}, "POST",
         "/f2b/v1/workspaces", "", json,
         R"({"name":"Team","userId":"u1","userName":"Ann","workspaceType":"team","logo":""})"},
        {"updateWorkspace", API::UpdateWorkspace{"w1", {"Team", "logo", "m1", {}}}, "POST", W, "", json,
         R"({"name":"Team","logo":"logo","memberId":"m1","allowedEmailDomains":[]})"},
        {"leaveWorkspace", API::LeaveWorkspace{"w1", {"m1"}}, "POST", W + ":leave", "", json, R"({"memberId":"m1"})"},
        {"sendWorkspaceInvitations", API::SendWorkspaceInvitations{"w1", "i1", {"https://join", "m1", {"b@c.d"}}},
         "POST", "/f2b/v1/workspace/w1/workspaceInvitations/i1:send", "", json,
         R"({"url":"https://join","memberId":"m1","sendTo":["b@c.d"]})"},
        {"listWorkspaceMembers", API::ListWorkspaceMembers{"w1", 9999}, "GET", W + "/members?limit=9999", "", {}, {}},
        {"listWorkspaceMembers 0", API::ListWorkspaceMembers{"w1", 0}, "GET", W + "/members?limit=0", "", {}, {}},
        {"listWorkspaceMembers -3", API::ListWorkspaceMembers{"w1", -3}, "GET", W + "/members?limit=-3", "", {}, {}},
        {"listGroupMembers", API::ListGroupMembers{"w1", "g1"}, "GET", W + "/groups/g1/members?limit=1024", "", {}, {}},
        {"createGroup",
         API::CreateGroup{"w1", {"Design", std::nullopt, {}, false, "m1", nuvlo::core::GroupData::ChannelType::database}},
         "POST", W + "/groups", "", json,
         R"({"name":"Design","memberIds":[],"isWorkspacePublic":false,"ownerId":"m1","channelType":"database"})"},
        {"createPersonalGroup",
         API::CreatePersonalGroup{"w1", "m1", {"Mine", "", {"m2"}, true, "m1", nuvlo::core::GroupData::ChannelType::post}},
         "POST", W + "/members/m1/channels", "", json,
         R"({"name":"Mine","icon":"","memberIds":["m2"],"isWorkspacePublic":true,"ownerId":"m1","channelType":"post"})"},
        {"listWorkspaceGroups", API::ListWorkspaceGroups{"w1", "m1"}, "GET", W + "/myChannels?memberId=m1", "", {}, {}},
        {"listWorkspaceMemoryGroups", API::ListWorkspaceMemoryGroups{"w1", "m1"}, "GET",
         "/nuvlo/workspaces/w1/memoryChannels", "memberId=m1", {}, {}},
        {"updateGroup", API::UpdateGroup{"w1", "g1", {std::nullopt, std::nullopt, false, std::nullopt}}, "PATCH",
         W + "/groups/g1", "", json, R"({"isPublic":false})"},
        {"deleteGroup", API::DeleteGroup{"w1", "g1"}, "DELETE", W + "/groups/g1", "", {}, {}},
        {"ackGroup", API::AckGroup{"w1", "g1", {"m1"}}, "POST", W + "/groups/g1:ack", "", json, R"({"memberId":"m1"})"},
        {"listGroupViewNuvlosStat", API::ListGroupViewNuvlosStat{"w1", "g1", statisticsQuery(std::nullopt)}, "GET",
         W + "/groups/g1/nuvlos/stats",
         "groupBy=%7B%22fieldId%22%3A%22f1%22%2C%22type%22%3A%22single_select%22%2C%22groups%22%3A%5B%5D%7D"
         "&filters=%5B%5D",
         {}, {}},
        {"listGroupViewNuvlosStat OR",
         API::ListGroupViewNuvlosStat{"w1", "g1", statisticsQuery(nuvlo::core::FilterLogicalOperator::or_)}, "GET",
         W + "/groups/g1/nuvlos/stats",
         "groupBy=%7B%22fieldId%22%3A%22f1%22%2C%22type%22%3A%22single_select%22%2C%22groups%22%3A%5B%5D%7D"
         "&filterLogicalOperator=OR&filters=%5B%5D",
         {}, {}},
        {"listFieldOptions", API::ListFieldOptions{"w1", "g1"}, "GET", W + "/groups/g1/fields/-/fieldOptions", "", {},
         {}},
        {"createPost", API::CreatePost{"w1", "g1", {"m1", {block()}, {}, {}, {}, {}}}, "POST", W + "/groups/g1/nuvlos",
         "", json,
         R"({"authorMemberId":"m1","blocks":[)" + blockJSON() +
             R"(],"mentionedMemberIds":[],"referNuvloIds":[],"medias":[],"files":[]})"},
        {"listNuvlos",
         API::ListNuvlos{"w1", {std::nullopt, "g1", std::nullopt, "m1", std::nullopt, std::nullopt,
                                nuvlo::runtime::Date::fromSecondsSince1970(1700000000.9), 20, API::ListNuvlosQuery::Order::desc,
                                std::nullopt}},
         "GET", W + "/nuvlos", "receiverIds=g1&memberId=m1&until=1700000000&limit=20&order=-1", {}, {}},
        {"listGroupNuvlos", API::ListGroupNuvlos{"w1", "g1", pagingQuery(false)}, "GET", W + "/groups/g1/nuvlos",
         "memberId=m1&limit=20"
         "&sorts=%5B%7B%22type%22%3A%22create_on%22%2C%22fieldId%22%3Anull%2C%22isDescent%22%3Atrue%2C%22next%22%3A12%7D%5D"
         "&groupByFilters=null",
         {}, {}},
        {"listGroupNuvlos grouped", API::ListGroupNuvlos{"w1", "g1", pagingQuery(true)}, "GET",
         W + "/groups/g1/nuvlos",
         "memberId=m1&limit=20"
         "&sorts=%5B%7B%22type%22%3A%22create_on%22%2C%22fieldId%22%3Anull%2C%22isDescent%22%3Atrue%2C%22next%22%3A12%7D%5D"
         "&groupByFilters=%7B%22type%22%3A%22multi_select%22%2C%22value%22%3A%5B%22x%22%5D%2C%22fieldId%22%3A%22f1%22"
         "%2C%22operator%22%3A%22contains%22%7D",
         {}, {}},
        {"copyNuvlo", API::CopyNuvlo{"w1", "n1", {"g1", "g2", "m1", std::nullopt}}, "POST", W + "/nuvlos/n1:copy", "",
         json, R"({"oldReceiverId":"g1","newReceiverId":"g2","memberId":"m1"})"},
        {"addNuvloLastView", API::AddNuvloLastView{"w1", "n1", {"m1"}}, "POST", W + "/nuvlos/n1/lastViewedMembers", "",
         json, R"({"memberId":"m1"})"},
        {"createNuvloComment", API::CreateNuvloComment{"w1", "n1", {"m1", {"m2"}, {}, "c0"}}, "POST",
         W + "/nuvlos/n1/comments", "", json,
         R"({"authorMemberId":"m1","mentionedMemberIds":["m2"],"blocks":[],"quoteCommentId":"c0"})"},
        {"listNuvloComments", API::ListNuvloComments{"w1", "n1", {std::nullopt, 30, API::ListQuery::Order::asc}}, "GET",
         W + "/nuvlos/n1/messages", "limit=30&order=1", {}, {}},
        {"ackNuvloComments", API::AckNuvloComments{"w1", "n1", {"m1"}}, "POST", W + "/nuvlos/n1/comments:ack", "", json,
         R"({"memberId":"m1"})"},
        {"createWorkspaceDirectMessage", API::CreateWorkspaceDirectMessage{"w1", "m1", {"m2"}}, "POST",
         "/nuvlo/workspaces/w1/members/m1/dmNuvlos", "", json, R"({"targetMemberId":"m2"})"},
        {"listWorkspaceDirectMessages",
         API::ListWorkspaceDirectMessages{"w1", "m1",
                                          {nuvlo::runtime::Date::fromSecondsSince1970(-2.5), 10, API::ListQuery::Order::desc}},
         "GET", "/nuvlo/workspaces/w1/members/m1/dmNuvlos", "until=-2&limit=10&order=-1", {}, {}},
        {"getWorkspaceDirectMessagesUnreadCount", API::GetWorkspaceDirectMessagesUnreadCount{"w1", "m1"}, "GET",
         "/nuvlo/workspaces/w1/members/m1/dmUnreadCount", "", {}, {}},
        {"createNuvloReaction", API::CreateNuvloReaction{"w1", "n1", {"m1", "thumbsup"}}, "POST",
         W + "/nuvlos/n1/reactions", "", json, R"({"memberId":"m1","reactionCode":"thumbsup"})"},
        {"deleteNuvloReaction", API::DeleteNuvloReaction{"w1", "n1", "r1", {"m1"}}, "DELETE",
         W + "/nuvlos/n1/reactions/r1", "", {}, R"({"memberId":"m1"})"},
        {"pinNuvlo", API::PinNuvlo{"w1", "g1", "n1", {"m1"}}, "POST", W + "/groups/g1/pins/n1", "", json,
         R"({"memberId":"m1"})"},
        {"unpinNuvlo", API::UnpinNuvlo{"w1", "g1", "n1"}, "DELETE", W + "/groups/g1/pins/n1", "", {}, {}},
        {"listPinNuvlos", API::ListPinNuvlos{"w1", "g1", {"m1"}}, "GET", W + "/groups/g1/pins", "memberId=m1", {}, {}},
        {"starNuvlo", API::StarNuvlo{"w1", "n1", {"m1"}}, "POST", W + "/nuvlos/n1:star", "", json,
         R"({"memberId":"m1"})"},
        {"unstarNuvlo", API::UnstarNuvlo{"w1", "n1", {"m1"}}, "POST", W + "/nuvlos/n1:unstar", "", json,
         R"({"memberId":"m1"})"},
        {"listWorkspaceThreads", API::ListWorkspaceThreads{"w1", "m1", {std::nullopt, 20, API::ListQuery::Order::desc}},
         "GET", W + "/members/m1/workspaceThreads", "limit=20&order=-1", {}, {}},
        {"getWorkspaceThreadsUnreadCount", API::GetWorkspaceThreadsUnreadCount{"w1", "m1"}, "GET",
         W + "/members/m1/threadsUnreadCount", "", {}, {}},
        {"getSupportedConnections", API::GetSupportedConnections{}, "GET", "/f2b/v1/connection/supportedConnections",
         "", {}, {}},
    };
}

// The table is a pure value; the bearer token comes from the repository that sends its requests,
// so requests are built as the repository builds them (it only builds here: no session).
class EndpointTable : public ::testing::Test {
protected:
    // Gives every test a known bearer token to start from. Tests about other token states replace
    // it before they build a request.
    void SetUp() override { auth->setToken("token-1"); }

    // Only the pointer is const. Tests change the token on this object after the repository was
    // built, and the repository's next request follows the change. It must stay declared above the
    // repository, whose initialiser uses it.
    const std::shared_ptr<NuvloAuthMiddleware> auth =
        std::make_shared<NuvloAuthMiddleware>(std::make_shared<orvane::web::KeychainHelper>());
    const nuvlo::store::NuvloWebRepository repository{nullptr, auth, kBase, {}, [] {}};
};

// Builds the request for each row and takes its URL apart from the front: first the known prefix,
// then the digits of the time, then an exact tail. Headers, body and the credentials flag follow.
TEST_F(EndpointTable, EveryCase) {
    // Collects variant indices in a set, so several rows for one case count once.
    std::set<std::size_t> covered;
    for (const Row& row : rows()) {
        // Adds the row's name to every failure reported in this pass of the loop, since the checks
        // themselves do not say which endpoint they belong to.
        SCOPED_TRACE(row.name);
        covered.insert(row.endpoint.endpoint().index());
        const URLRequest request = repository.request(row.endpoint);
        EXPECT_EQ(request.method, row.method);

        // The path with its own items, then the common query (the time in milliseconds and the
        // API version), then the endpoint query's items.
        const bool ownQuery = row.path.find('?') != std::string::npos;
        const std::string prefix = std::string(kBase) + row.path + (ownQuery ? "&version=" : "?version=");
        // Searching backwards from position 0 can only match at the very start, so this is a
        // starts-with test. It has to be an assertion because the next line cuts the URL at the
        // prefix's length.
        ASSERT_EQ(request.url.rfind(prefix, 0), 0u) << request.url;
        std::string rest = request.url.substr(prefix.size());
        // The position of the first character that is not a digit is also the number of digits.
        // For 1700000000000&apiVersion=2 it is 13, the length of a present-day time in
        // milliseconds, while a time in seconds would give only 10.
        const auto digits = rest.find_first_not_of("0123456789");
        EXPECT_GE(digits, 13u) << rest;
        rest = rest.substr(digits);
        // Everything after the time must match exactly, so an extra or misplaced item fails. For
        // listPinNuvlos the tail is &apiVersion=2&memberId=m1, and a row without a query must end
        // right after the version, with no stray ampersand.
        EXPECT_EQ(rest, "&apiVersion=2" + (row.query.empty() ? "" : "&" + row.query));

        EXPECT_EQ(request.headers.at("Accept"), "application/json, text/plain, */*");
        EXPECT_EQ(request.headers.at("nuvlo-api-version"), "2");
        // The ID is new for every request, so only its form can be checked: 32 uppercase
        // hexadecimal digits without separators.
        const std::string trace = request.headers.at("nuvlo-trace-id");
        EXPECT_EQ(trace.size(), 32u);
        EXPECT_EQ(trace.find_first_not_of("0123456789ABCDEF"), std::string::npos) << trace;

        const auto contentType = request.headers.find("Content-Type");
        // An absent header is turned into nullopt, so one comparison covers both its presence and
        // its value.
        EXPECT_EQ(contentType == request.headers.end() ? std::nullopt : std::optional(contentType->second),
                  row.contentType);
        EXPECT_EQ(request.body, row.body);
        // Only multipart requests state their length, and it must be the size of the finished body
        // in bytes, closing boundary included. JSON requests must not have the header.
        if (row.contentType && row.contentType->starts_with("multipart/")) {
            EXPECT_EQ(request.headers.at("Content-Length"), std::to_string(request.body->size()));
        } else {
            EXPECT_FALSE(request.headers.contains("Content-Length"));
        }
        // If the header is missing, at() throws and the test fails, so every row needs some
        // authorization.
        const std::string authorization = request.headers.at("Authorization");
        // The password login identifies the client application with Basic, even though the fixture
        // has set a user token. The bearer token must not replace that header.
        if (std::holds_alternative<API::LoginViaPassword>(row.endpoint.endpoint())) {
            EXPECT_EQ(authorization, "Basic " + std::string(nuvlo::store::passwordLoginClientCredential()));
        } else {
            EXPECT_EQ(authorization, "Bearer token-1");
        }
        // The flag holds for exactly three cases: password login, signup and sending a code. The
        // path does not decide it, since reading and updating user data also live under /auth and
        // must report false.
        const bool credentials = std::holds_alternative<API::LoginViaPassword>(row.endpoint.endpoint()) ||
                                 std::holds_alternative<API::Signup>(row.endpoint.endpoint()) ||
                                 std::holds_alternative<API::SendCode>(row.endpoint.endpoint());
        EXPECT_EQ(row.endpoint.carriesCredentials(), credentials);
    }
    // The set holds distinct indices, so extra rows for one case cannot make up for a case that
    // has none.
    EXPECT_EQ(covered.size(), std::variant_size_v<API::Case>) << "a case of the table has no row";
}

TEST_F(EndpointTable, HeadersWithoutAToken) {
    // No token and an empty token are different states. Without one the header is left out, while
    // the empty string further down still produces a header with nothing after "Bearer ".
    auth->setToken(std::nullopt);
    EXPECT_FALSE(repository.request(API(API::GetSupportedConnections{})).headers.contains("Authorization"));
    // The login keeps its Basic header when no user token is set. Its 70 characters are the 6 of
    // "Basic " and 64 of the client credential.
    EXPECT_EQ(repository.request(API(API::LoginViaPassword{login()})).headers.at("Authorization").size(), 70u);
    auth->setToken("");
    EXPECT_EQ(repository.request(API(API::GetSupportedConnections{})).headers.at("Authorization"), "Bearer ");
}

TEST_F(EndpointTable, EveryReadMakesANewTraceAndTime) {
    const API endpoint = API::GetSupportedConnections{};
    // Both reads use the same endpoint object, so the trace ID cannot be stored in it when it is
    // created. Code that needs one ID twice has to keep the headers it read.
    EXPECT_NE(endpoint.headers()->at("nuvlo-trace-id"), endpoint.headers()->at("nuvlo-trace-id"));
    // Encodes the common query directly, without a request around it, to look at its values as
    // numbers instead of URL text.
    const auto first = nuvlo::core::coding::Coder<API::NuvloWebAPIQuery>::encode(API::NuvloWebAPIQuery{});
    EXPECT_EQ(first.at("apiVersion").as_int64(), 2);
    // The clock is read again after encoding, so the two times differ slightly. The factor of 1000
    // turns seconds into milliseconds, and the tolerance of 5000 allows five seconds between the
    // two reads.
    EXPECT_NEAR(static_cast<double>(first.at("version").as_int64()), nuvlo::runtime::Date::now().secondsSince1970() * 1000,
                5000);
}

// IDs from outside become single path segments: they cannot add segments, a query or a fragment.
TEST_F(EndpointTable, IDsArePercentEncodedPerSegment) {
    // Slashes inside an ID become %2F, so the dots in a/../b stay part of one segment. A percent
    // sign becomes %25, which means that an ID is never taken as already encoded: n%1 turns into
    // n%251. A colon in the ID is encoded too, while the one that introduces the leave action
    // stays literal. In a query value, & and = are encoded so that they cannot start another item.
    const std::pair<API, std::string> cases[] = {
        {API::GetUserData{"a/../b?c#d"}, "/auth/user/a%2F..%2Fb%3Fc%23d"},
        {API::UnpinNuvlo{"w 1", "g/1", "n%1"}, "/f2b/v1/workspaces/w%201/groups/g%2F1/pins/n%251"},
        {API::LeaveWorkspace{"w:1", {"m"}}, "/f2b/v1/workspaces/w%3A1:leave"},
        {API::ListWorkspaces{"u&admin=1"}, "/f2b/v1/workspaces?userId=u%26admin%3D1"},
    };
    for (const auto& [endpoint, path] : cases) EXPECT_EQ(endpoint.path(), path);
    // An empty ID would name the collection ("/auth/user/") or another path ("workspaces//groups").
    const API refused[] = {API::GetUserData{"."}, API::GetUserData{".."}, API::GetUserData{""},
                           API::DeleteGroup{"", "g1"}, API::DeleteGroup{"w1", ""}};
    // Percent-encoding cannot help with these IDs. Dots are unreserved characters and stay as they
    // are, so a segment made only of one or two dots would be resolved as a relative path step,
    // and an empty ID has nothing to encode. Building the request has to refuse them.
    for (const auto& endpoint : refused) {
        try {
            urlRequest(endpoint, kBase);
            ADD_FAILURE() << "accepted an endpoint with an empty or dot segment";
        } catch (const APIError& error) {
            // The kind is checked as well, so an APIError raised for another reason does not count
            // as this refusal.
            EXPECT_EQ(error.kind(), APIError::Kind::invalidURL);
        }
    }
}

// A query value that cannot be made into JSON text fails the request instead of sending it
// without its query.
TEST_F(EndpointTable, UnencodableQueryTextFailsTheRequest) {
    API::ListGroupViewNuvlosStatQuery query = statisticsQuery(std::nullopt);
    nuvlo::core::FilterData filter;
    filter.fieldID = "f";
    // JSON has no notation for infinity, so this filter value has no valid text. The filter list
    // travels as JSON inside a query item, which is where the encoding fails.
    filter.value.value = std::numeric_limits<double>::infinity();
    query.filters = {filter};
    // The encoding error itself must reach the caller, not an APIError and not a request that
    // lacks its filters item and would ask for unfiltered statistics.
    EXPECT_THROW(urlRequest(API(API::ListGroupViewNuvlosStat{"w1", "g1", query}), kBase), nuvlo::core::coding::EncodingError);
}

}  // namespace
