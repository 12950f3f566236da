/*
 * Maps an endpoint case to its HTTP method, path, query and body, and derives the request's
 * answers from that row. The route function is the single table: it visits the case and returns a
 * Route, and path, method, headers, query and body each call it afresh and take the part they
 * need. Nothing is cached between those calls, so a row must come out the same every time for the
 * same case. Multipart forms are turned into bytes while the row is built, whereas JSON bodies and
 * queries are carried as Encodable values and encoded later.
 */
#include "NuvloStore/WebAPI/NuvloWebAPI.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/Identifier.h"
#include "NuvloStore/StoreDeployment.h"
#include "OVWebRepositoryProvider/APIError.h"
#include "OVWebRepositoryProvider/EncodableValue.h"
#include "OVWebRepositoryProvider/RequestBuilding.h"

namespace nuvlo::store {

namespace {

using orvane::web::APIMethod;
using orvane::web::Encodable;
using API = NuvloWebAPI;

constexpr APIMethod GET = APIMethod::get;
constexpr APIMethod POST = APIMethod::post;
constexpr APIMethod PATCH = APIMethod::patch;
constexpr APIMethod DELETE = APIMethod::del;

// A body sent as JSON, encoded when the request is built.
struct JSONBody {
    Encodable payload;
};

// A body sent as a multipart form.
struct FormBody {
    std::string bytes;
    // The same boundary that separates the parts in bytes; headers announces it in the content
    // type, and a receiver can split the body only if the two agree.
    std::string boundary;
};

// One row of the table.
struct Route {
    APIMethod method;
    std::string path;
    // Only parameters sent as an encoded object. Some rows write theirs straight into path and
    // leave this empty.
    std::optional<Encodable> query;
    // At most one kind of body. A row that gives none holds monostate, for which body answers
    // nullopt.
    std::variant<std::monostate, JSONBody, FormBody> body;
};

// IDs from outside become single, percent-encoded path segments.
std::string seg(const std::string& id) { return orvane::web::pathSegment(id); }
// W("w1") gives /f2b/v1/workspaces/w1. Suffixes such as :leave are appended after the ID has been
// encoded, so their colon stays literal.
std::string W(const std::string& workspaceID) { return "/f2b/v1/workspaces/" + seg(workspaceID); }
// The segment is the singular workspace here, unlike the plural in W, so this prefix cannot be
// built from W.
std::string invitations(const std::string& workspaceID) {
    return "/f2b/v1/workspace/" + seg(workspaceID) + "/workspaceInvitations";
}
// Direct messages sit under /nuvlo/workspaces. The thread rows also name a member but use W, so
// the two prefixes are not interchangeable.
std::string memberOf(const std::string& workspaceID, const std::string& memberID) {
    return "/nuvlo/workspaces/" + seg(workspaceID) + "/members/" + seg(memberID);
}

// Deduces the payload type, so a table row names only the value and its coder is picked at compile
// time.
template <class T>
JSONBody json(const T& payload) {
    return {orvane::web::encodable(payload)};
}

template <class Form>
FormBody form(const Form& payload) {
    // Bytes and boundary come from the same payload, which keeps the delimiters and the announced
    // boundary equal.
    return {multipartBody(payload), payload.boundary};
}

template <class T>
std::optional<Encodable> query(const T& value) {
    return orvane::web::encodable(value);
}

// The JSON text of a value as a default encoder writes it (dates keep their fractions), for the
// query items that carry structured values as text.
template <class T>
std::string jsonText(const T& value) {
    // The scope sets the date format for as long as it lives, so it has to be a named local that
    // outlasts the encodeJSON call below.
    core::coding::DateEncodingScope dates(core::coding::DateEncoding::secondsSince1970);
    return core::coding::encodeJSON(value);
}

// Query objects whose items hold JSON text: the text is made when the request is built, so a
// value that cannot be encoded fails the request instead of sending it without its query.
std::optional<Encodable> statisticsQuery(API::ListGroupViewNuvlosStatQuery query) {
    // The closure owns its copy of the query, because it runs after this function has returned.
    return Encodable([query = std::move(query)] {
        API::ListGroupViewNuvlosStatStringifiedQuery stringified;
        stringified.groupBy = jsonText(query.groupBy);
        // Copied without conversion: it is a single value and not a nested structure, and when
        // unset its key is left out.
        stringified.filterLogicalOperator = query.filterLogicalOperator;
        stringified.filters = jsonText(query.filters);
        return core::coding::Coder<API::ListGroupViewNuvlosStatStringifiedQuery>::encode(stringified);
    });
}

std::optional<Encodable> pagingQuery(core::NextQuery payload) {
    // Works like statisticsQuery: member and limit are copied, while sorts and group-by filters
    // become JSON text inside ordinary query items.
    return Encodable([payload = std::move(payload)] {
        API::SortStringifyPayload stringified;
        stringified.memberID = payload.memberID;
        stringified.limit = payload.limit;
        stringified.sorts = jsonText(payload.sorts);
        // Always sent: "null" when the paging query has no group-by filter.
        stringified.groupByFilters = jsonText(payload.groupByFilters);
        return core::coding::Coder<API::SortStringifyPayload>::encode(stringified);
    });
}

// Merges the lambdas into one visitor. The using declaration brings every base's call operator
// into a single overload set; without it the calls would be ambiguous between the bases.
template <class... Handlers>
struct Cases : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Cases(Handlers...) -> Cases<Handlers...>;

// A case that has no handler here does not compile, since std::visit needs an overload for each
// alternative. In a row, {} in third place means no query and lets the body follow; a row that
// stops early has neither.
Route route(const API::Case& endpoint) {
    return std::visit(
        Cases{
            [](const API::GetUserData& c) -> Route { return {GET, "/auth/user/" + seg(c.userID)}; },
            [](const API::LoginViaPassword& c) -> Route { return {POST, "/auth/token", {}, form(c.paylaod)}; },
            [](const API::SendCode& c) -> Route { return {POST, "/auth/sendcode", {}, json(c.payload)}; },
            [](const API::UpdateUserData& c) -> Route {
                return {PATCH, "/auth/user/" + seg(c.userID), {}, json(c.payload)};
            },
            [](const API::Signup& c) -> Route {
                // The payload holds one of several form types. The inner visit calls form with the
                // type actually held, which selects the matching multipartBody overload.
                return {POST, "/auth/signup", {}, std::visit([](const auto& f) { return form(f); }, c.paylaod.form)};
            },
            [](const API::ListWorkspaces& c) -> Route {
                // The ID is a query value here and not a path segment, so it is escaped with
                // queryComponent instead of seg. The returned path already contains a question
                // mark.
                return {GET, "/f2b/v1/workspaces?userId=" + orvane::web::queryComponent(c.userID)};
            },
            [](const API::GetWorkspaceInvitations& c) -> Route { return {GET, invitations(c.workspaceID)}; },
            [](const API::CreateWorkspaceInvitation& c) -> Route {
                return {POST, invitations(c.workspaceID), {}, json(c.payload)};
            },
            [](const API::CreateWorkspace& c) -> Route { return {POST, "/f2b/v1/workspaces", {}, json(c.payload)}; },
            [](const API::UpdateWorkspace& c) -> Route { return {POST, W(c.workspaceID), {}, json(c.payload)}; },
            [](const API::LeaveWorkspace& c) -> Route {
                return {POST, W(c.workspaceID) + ":leave", {}, json(c.payload)};
            },
            [](const API::SendWorkspaceInvitations& c) -> Route {
                return {POST, invitations(c.workspaceID) + "/" + seg(c.invitationID) + ":send", {}, json(c.payload)};
            },
            [](const API::ListWorkspaceMembers& c) -> Route {
                // The limit is an integer, so its digits need no escaping.
                return {GET, W(c.workspaceID) + "/members?limit=" + std::to_string(c.limit)};
            },
            [](const API::ListGroupMembers& c) -> Route {
                // The page size is fixed in the path; the case has no field for it.
                return {GET, W(c.workspaceID) + "/groups/" + seg(c.groupID) + "/members?limit=1024"};
            },
            [](const API::CreateGroup& c) -> Route { return {POST, W(c.workspaceID) + "/groups", {}, json(c.payload)}; },
            [](const API::CreatePersonalGroup& c) -> Route {
                // Takes the same payload as CreateGroup, but the path names the member and ends in
                // channels instead of groups.
                return {POST, W(c.workspaceID) + "/members/" + seg(c.memberID) + "/channels", {}, json(c.payload)};
            },
            [](const API::ListWorkspaceGroups& c) -> Route {
                return {GET, W(c.workspaceID) + "/myChannels?memberId=" + orvane::web::queryComponent(c.memberID)};
            },
            [](const API::ListWorkspaceMemoryGroups& c) -> Route {
                // The member ID goes through the query object here, while the myChannels row above
                // writes it into the path.
                return {GET, "/nuvlo/workspaces/" + seg(c.workspaceID) + "/memoryChannels",
                        query(API::MemberOnlyQuery{c.memberID})};
            },
            [](const API::UpdateGroup& c) -> Route {
                return {PATCH, W(c.workspaceID) + "/groups/" + seg(c.groupID), {}, json(c.payload)};
            },
            [](const API::DeleteGroup& c) -> Route { return {DELETE, W(c.workspaceID) + "/groups/" + seg(c.groupID)}; },
            [](const API::AckGroup& c) -> Route {
                return {POST, W(c.workspaceID) + "/groups/" + seg(c.groupID) + ":ack", {}, json(c.payload)};
            },
            [](const API::ListGroupViewNuvlosStat& c) -> Route {
                // Needs the stringified query: the plain one would put nested objects where query
                // items hold text.
                return {GET, W(c.workspaceID) + "/groups/" + seg(c.groupID) + "/nuvlos/stats", statisticsQuery(c.query)};
            },
            [](const API::ListFieldOptions& c) -> Route {
                // The dash stands literally where a field ID would be, so the row needs only the
                // workspace and the group.
                return {GET, W(c.workspaceID) + "/groups/" + seg(c.groupID) + "/fields/-/fieldOptions"};
            },
            [](const API::CreatePost& c) -> Route {
                return {POST, W(c.workspaceID) + "/groups/" + seg(c.groupID) + "/nuvlos", {}, json(c.payload)};
            },
            [](const API::ListNuvlos& c) -> Route { return {GET, W(c.workspaceID) + "/nuvlos", query(c.query)}; },
            [](const API::ListGroupNuvlos& c) -> Route {
                // The case calls its value payload, yet this is a GET and the value travels as
                // query items, not as a body.
                return {GET, W(c.workspaceID) + "/groups/" + seg(c.groupID) + "/nuvlos", pagingQuery(c.payload)};
            },
            [](const API::CopyNuvlo& c) -> Route {
                return {POST, W(c.workspaceID) + "/nuvlos/" + seg(c.nuvloID) + ":copy", {}, json(c.payload)};
            },
            [](const API::AddNuvloLastView& c) -> Route {
                return {POST, W(c.workspaceID) + "/nuvlos/" + seg(c.nuvloID) + "/lastViewedMembers", {}, json(c.payload)};
            },
            [](const API::CreateNuvloComment& c) -> Route {
                return {POST, W(c.workspaceID) + "/nuvlos/" + seg(c.nuvloID) + "/comments", {}, json(c.payload)};
            },
            [](const API::ListNuvloComments& c) -> Route {
                // Comments are listed under messages, though they are created and acknowledged
                // under comments.
                return {GET, W(c.workspaceID) + "/nuvlos/" + seg(c.nuvloID) + "/messages", query(c.query)};
            },
            [](const API::AckNuvloComments& c) -> Route {
                return {POST, W(c.workspaceID) + "/nuvlos/" + seg(c.nuvloID) + "/comments:ack", {}, json(c.payload)};
            },
            [](const API::CreateWorkspaceDirectMessage& c) -> Route {
                return {POST, memberOf(c.workspaceID, c.memberID) + "/dmNuvlos", {}, json(c.payload)};
            },
            [](const API::ListWorkspaceDirectMessages& c) -> Route {
                return {GET, memberOf(c.workspaceID, c.memberID) + "/dmNuvlos", query(c.query)};
            },
            [](const API::GetWorkspaceDirectMessagesUnreadCount& c) -> Route {
                return {GET, memberOf(c.workspaceID, c.memberID) + "/dmUnreadCount"};
            },
            [](const API::CreateNuvloReaction& c) -> Route {
                return {POST, W(c.workspaceID) + "/nuvlos/" + seg(c.nuvloID) + "/reactions", {}, json(c.payload)};
            },
            [](const API::DeleteNuvloReaction& c) -> Route {
                // The reaction is named by the path and the acting member by the JSON body, so
                // this DELETE row carries a body.
                return {DELETE, W(c.workspaceID) + "/nuvlos/" + seg(c.nuvloID) + "/reactions/" + seg(c.reactionID), {},
                        json(c.payload)};
            },
            [](const API::PinNuvlo& c) -> Route {
                // A pin belongs to a group, so its path runs through the group; a star is an
                // action on the nuvlo itself, written as :star.
                return {POST, W(c.workspaceID) + "/groups/" + seg(c.groupID) + "/pins/" + seg(c.nuvloID), {},
                        json(c.payload)};
            },
            [](const API::UnpinNuvlo& c) -> Route {
                return {DELETE, W(c.workspaceID) + "/groups/" + seg(c.groupID) + "/pins/" + seg(c.nuvloID)};
            },
            [](const API::ListPinNuvlos& c) -> Route {
                return {GET, W(c.workspaceID) + "/groups/" + seg(c.groupID) + "/pins", query(c.query)};
            },
            [](const API::StarNuvlo& c) -> Route {
                return {POST, W(c.workspaceID) + "/nuvlos/" + seg(c.nuvloID) + ":star", {}, json(c.payload)};
            },
            [](const API::UnstarNuvlo& c) -> Route {
                return {POST, W(c.workspaceID) + "/nuvlos/" + seg(c.nuvloID) + ":unstar", {}, json(c.payload)};
            },
            [](const API::ListWorkspaceThreads& c) -> Route {
                return {GET, W(c.workspaceID) + "/members/" + seg(c.memberID) + "/workspaceThreads", query(c.query)};
            },
            [](const API::GetWorkspaceThreadsUnreadCount& c) -> Route {
                return {GET, W(c.workspaceID) + "/members/" + seg(c.memberID) + "/threadsUnreadCount"};
            },
            [](const API::GetSupportedConnections&) -> Route { return {GET, "/f2b/v1/connection/supportedConnections"}; },
        },
        endpoint);
}

// A new random ID for each request: 32 upper-case hexadecimal digits.
std::string traceID() {
    // Runs on each call of headers, so asking twice for the same endpoint gives two different IDs.
    std::string id = core::makeUUIDString();
    id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
    return id;
}

}  // namespace

// May already include a query string, as for ListWorkspaces, so whoever adds further items has to
// join them to it.
std::string NuvloWebAPI::path() const { return route(case_).path; }

orvane::web::APIMethod NuvloWebAPI::method() const { return route(case_).method; }

std::optional<orvane::web::HeaderFields> NuvloWebAPI::headers() const {
    // The API version is written here as text and in NuvloWebAPIQuery::apiVersion as a number; a
    // change of version has to touch both.
    orvane::web::HeaderFields fields{
        {"Accept", "application/json, text/plain, */*"},
        {"nuvlo-trace-id", traceID()},
        {"nuvlo-api-version", "2"},
    };
    const Route request = route(case_);
    if (const auto* formBody = std::get_if<FormBody>(&request.body)) {
        // Signup is a form as well, but only password sign-in carries the client credential.
        if (std::holds_alternative<LoginViaPassword>(case_)) {
            // Without the client credential in the build, password sign-in is off.
            const std::string_view credential = store::passwordLoginClientCredential();
            if (credential.empty()) throw orvane::web::APIError::parameterInvalid();
            // The credential is appended as it stands; no encoding happens here.
            fields["Authorization"] = "Basic " + std::string(credential);
        }
        fields["Content-Type"] = "multipart/form-data; boundary=" + formBody->boundary;
        // Counts the bytes of a body built just for this call. It matches what body returns
        // because both build it from the same unchanged case.
        fields["Content-Length"] = std::to_string(formBody->bytes.size());
    } else if (request.method == POST || request.method == PATCH) {
        // Rows with a form body never reach this branch, which would otherwise replace the
        // multipart type and lose its boundary.
        fields["Content-Type"] = "application/json";
    }
    return fields;
}

// The query object is built on the spot, so its version is the time of this call and not the time
// the endpoint was created.
std::optional<orvane::web::Encodable> NuvloWebAPI::commonQuery() const { return orvane::web::encodable(NuvloWebAPIQuery{}); }

// An empty answer does not mean a URL without parameters: ListWorkspaces, ListWorkspaceMembers,
// ListGroupMembers and ListWorkspaceGroups carry theirs in the path.
std::optional<orvane::web::Encodable> NuvloWebAPI::query() const { return route(case_).query; }

std::optional<std::string> NuvloWebAPI::body() const {
    // A local, non-const row, so the form bytes can be moved out below instead of copied.
    Route request = route(case_);
    if (auto* jsonBody = std::get_if<JSONBody>(&request.body)) return orvane::web::encodeBody(jsonBody->payload);
    if (auto* formBody = std::get_if<FormBody>(&request.body)) return std::move(formBody->bytes);
    return std::nullopt;
}

bool NuvloWebAPI::carriesCredentials() const {
    // Decided by the case alone, without building the row. A new case answers false until it is
    // listed here.
    return std::holds_alternative<LoginViaPassword>(case_) || std::holds_alternative<Signup>(case_) ||
           std::holds_alternative<SendCode>(case_);
}

}  // namespace nuvlo::store
