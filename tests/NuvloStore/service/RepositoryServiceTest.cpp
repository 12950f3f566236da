/*
 * Runs the web repository's endpoints against the local service and checks the decoded answers,
 * the errors and the requests as the service recorded them. A fixture resets the service for each
 * test and shares one set of services with the repository, whose auth middleware holds the token
 * that requests carry. Most tests sign in first, then call endpoints either through the `get`
 * shorthand or through the repository's own methods. Faults planted in the service produce answers
 * it would not give by itself, such as an empty body or a late refusal. A counter in the fixture
 * shows how often the hook for a refused token ran.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/NuvloEnv.h"
#include "NuvloCore/Workspace/AuthData.h"
#include "NuvloCore/Workspace/FieldOptions.h"
#include "NuvloCore/Workspace/GroupData.h"
#include "NuvloCore/Workspace/ReactionData.h"
#include "NuvloCore/Workspace/UserInfo.h"
#include "NuvloCore/Workspace/WorkspaceData.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "NuvloStore/WebAPI/NuvloWebRepository.h"
#include "OVWebRepositoryProvider/APIError.h"
#include "OVWebRepositoryProvider/EncodableValue.h"
#include "OVWebRepositoryProvider/TestCall.h"
#include "StoreServiceSupport.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::core;
using namespace nuvlo::store;
using API = NuvloWebAPI;
using nuvlo::testing::runTask;
namespace support = nuvlo::testing;
using orvane::web::APIError;

// Holds the repository, the services it is built on and the hook counter. GoogleTest builds a new
// fixture for each test, so `hookRuns` starts at 0 every time.
class Repository : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetService();
        // Each test starts signed out, whatever the middleware held before; tests that need a user
        // call signIn themselves.
        services.authMiddleware->setToken(std::nullopt);
    }
    // Takes the token back out even when a test ended early on a fatal assertion, so it does not
    // outlive the test.
    void TearDown() override { services.authMiddleware->setToken(std::nullopt); }

    // The login call just returns the token. Nothing is signed in until it is put into the
    // middleware, from which later requests take it.
    void signIn() {
        const auto auth = runTask(repository.call<AuthData>(
            API(API::LoginViaPassword{{support::kAliceEmail, support::kAlicePassword}})));
        EXPECT_EQ(auth.tokenType, "Bearer");
        services.authMiddleware->setToken(auth.accessToken);
    }

    // Runs one endpoint to its end and decodes the answer as T. T cannot be deduced and has to fit
    // the endpoint; a refused request or an answer that does not decode leaves as an exception, so
    // a bare call is a check too.
    template <class T>
    T get(const API& endpoint) {
        return runTask(repository.call<T>(endpoint));
    }

    // The order of these members matters: the repository is built from `services`, and its hook
    // writes to `hookRuns`, so both have to be initialized before it.
    const Services services = support::localServices();
    int hookRuns = 0;
    NuvloWebRepository repository = support::localRepository(services, [this] { ++hookRuns; });
};

TEST_F(Repository, SignInAndTheSignedInUser) {
    signIn();
    const auto user = get<std::optional<UserInfo>>(API::GetUserData{"u-alice"});
    ASSERT_TRUE(user);
    EXPECT_EQ(user->user.name, "Alice");
    EXPECT_FALSE(user->token);

    EXPECT_EQ(runTask(repository.updateUserData("u-alice", {API::UpdateUserDataPayload::UpdateMask::nickname,
                                                             std::nullopt, "Alice B."})),
              "ok");
    // Reads the user again because the update answers just "ok", which would not show that the
    // name was stored.
    EXPECT_EQ(get<std::optional<UserInfo>>(API::GetUserData{"u-alice"})->user.name, "Alice B.");

    // A wrong password is refused without signing anyone out.
    try {
        // Sent while Alice's token is set. A 401 on a login speaks about the password, so the hook
        // count must stay 0 and her token must stay in place.
        get<AuthData>(API::LoginViaPassword{{support::kAliceEmail, "not-the-password"}});
        // Reached when nothing was thrown. The try block is used in place of EXPECT_THROW because
        // the status has to be checked as well.
        ADD_FAILURE();
    } catch (const APIError& error) {
        EXPECT_EQ(error.status(), 401);
    }
    EXPECT_EQ(hookRuns, 0);
    EXPECT_TRUE(services.authMiddleware->token());
}

// Runs without signIn, as someone without an account would: ask for a code, have it checked, sign
// up with it, log in.
TEST_F(Repository, SignUpWithAnEmailedCode) {
    EXPECT_EQ(get<std::string>(API::SendCode{{"new@nuvlo.test", API::SendCodePayload::CodeType::signUp}}), "ok");
    const std::string code =
        support::control("codes").toObject().value("new@nuvlo.test").toString().toStdString();
    // An address without a code reads as an empty string, so this stops the test before it signs
    // up with nothing.
    ASSERT_EQ(code.size(), 6u);
    // The same code is sent twice, first to be checked and then with the name and password.
    // Checking it must therefore not use it up.
    get<std::string>(API::Signup{API::SignupPayload::validate({"new@nuvlo.test", code})});
    get<std::string>(API::Signup{API::SignupPayload::actualSignup({"new@nuvlo.test", code, "Neo", "", "neo-pass"})});
    const auto auth = get<AuthData>(API::LoginViaPassword{{"new@nuvlo.test", "neo-pass"}});
    EXPECT_FALSE(auth.accessToken.empty());
}

TEST_F(Repository, WorkspacesMembersAndInvitations) {
    signIn();
    const auto workspaces = get<AnyStreamable<WorkspaceData>>(API::ListWorkspaces{"u-alice"});
    ASSERT_EQ(workspaces.items.size(), 1u);
    // A reference into `workspaces`, so that list has to live as long as `team` is used.
    const WorkspaceData& team = workspaces.items[0];
    EXPECT_EQ(team.workspaceID, "w-team");
    EXPECT_EQ(team.userMemberInfo.memberID, "m-alice");

    const auto members = get<AnyStreamable<MemberData>>(API::ListWorkspaceMembers{"w-team", 9999});
    EXPECT_EQ(members.items.size(), 2u);
    EXPECT_EQ(get<AnyStreamable<MemberData>>(API::ListGroupMembers{"w-team", "g-general"}).items.size(), 2u);

    const auto invitations = get<std::vector<WorkspaceInvitationData>>(API::GetWorkspaceInvitations{"w-team"});
    ASSERT_EQ(invitations.size(), 1u);
    // Alice invites a guest. The ID the service gives the new invitation is what the sending call
    // below needs.
    const auto created = get<API::CreateWorkspaceInvitationResponseData>(API::CreateWorkspaceInvitation{
        "w-team", {"w-team", "m-alice", MemberData::Role::guest, {}, {"x@y.z"}, true}});
    EXPECT_EQ(created.workspaceInvitation.role, MemberData::Role::guest);
    EXPECT_EQ(runTask(repository.sendWorkspaceInvitations(
                  "w-team", created.workspaceInvitation.workspaceInvitationID, {"https://join", "m-alice", {"x@y.z"}})),
              "ok");

    const auto made = get<API::CreateWorkspaceResponseData>(
        API::CreateWorkspace{{"Side", "u-alice", "Alice", API::CreateWorkspacePayload::WorkspaceType::personal, ""}});
    EXPECT_EQ(made.workspace.name, "Side");
    // A user has a separate member ID in each workspace, so the one for the new workspace comes
    // from the creation answer and not from w-team.
    const auto updated = get<API::UpdateWorkspaceResponseData>(
        API::UpdateWorkspace{made.workspace.workspaceID, {"Side 2", "", made.workspace.userMemberInfo.memberID, {"a.b"}}});
    EXPECT_EQ(updated.name, "Side 2");
    // The one workspace from the start plus the one made here; renaming it must not add another.
    EXPECT_EQ(get<AnyStreamable<WorkspaceData>>(API::ListWorkspaces{"u-alice"}).items.size(), 2u);

    // Another member's ID is refused.
    EXPECT_THROW(get<std::string>(API::LeaveWorkspace{"w-team", {"m-bob"}}), APIError);
}

TEST_F(Repository, Groups) {
    signIn();
    const auto groups = get<WorkspaceGroupsData>(API::ListWorkspaceGroups{"w-team", "m-alice"});
    EXPECT_EQ(groups.team.size(), 2u);
    EXPECT_EQ(groups.personal.size(), 1u);
    const auto memory = get<WorkspaceMemoryGroupsData>(API::ListWorkspaceMemoryGroups{"w-team", "m-alice"});
    EXPECT_EQ(memory.personal.groupID, "g-alice-memory");

    // A group for the team and one for Alice alone are made through different endpoints, and
    // `belongTo` tells the second apart. Just the team's group is deleted at the end.
    const auto created = get<GroupData>(
        API::CreateGroup{"w-team", {"Research", std::nullopt, {}, true, "m-alice", GroupData::ChannelType::database}});
    EXPECT_EQ(created.channelType, GroupData::ChannelType::database);
    const auto personal = get<GroupData>(API::CreatePersonalGroup{
        "w-team", "m-alice", {"Scratch", std::nullopt, {}, false, "m-alice", GroupData::ChannelType::post}});
    EXPECT_EQ(personal.belongTo, "personal");
    EXPECT_EQ(get<GroupData>(API::UpdateGroup{"w-team", created.groupID, {"Renamed", std::nullopt, std::nullopt, "m-alice"}})
                  .name,
              "Renamed");
    EXPECT_EQ(runTask(repository.ackGroup("w-team", created.groupID, {"m-alice"})), "ok");
    // A database group begins without fields, so the list must decode as empty and not fail.
    EXPECT_TRUE(get<std::vector<FieldOptions>>(API::ListFieldOptions{"w-team", created.groupID}).empty());

    API::ListGroupViewNuvlosStatQuery query;
    // Grouping the posts by a select field gives one bucket per value. Here a single bucket holds
    // both posts that g-general starts with, hence one entry with a count of 2.
    query.groupBy = {"f1", FieldInfo::FieldType::singleSelect, {}};
    const auto stats = runTask(repository.listGroupViewNuvlosStat("w-team", "g-general", query));
    ASSERT_EQ(stats.stats.size(), 1u);
    EXPECT_EQ(stats.stats[0].counts, 2);

    get<std::string>(API::DeleteGroup{"w-team", created.groupID});
    // Two groups at the start, one created and one deleted, gives 2 again. The personal group made
    // above is not part of this list.
    EXPECT_EQ(get<WorkspaceGroupsData>(API::ListWorkspaceGroups{"w-team", "m-alice"}).team.size(), 2u);
}

TEST_F(Repository, PostsCommentsAndReactions) {
    signIn();
    const auto block = coding::decodeJSON<NuvloBlock>(
        R"({"id":"B1","type":"rich_texts","indent":0,"elements":[{"id":"E1","type":"text","text":"From the test"}]})");
    const auto post =
        get<NuvloData>(API::CreatePost{"w-team", "g-general", {"m-alice", {block}, {}, {}, {}, {}}});
    // The block comes back with its IDs and text unchanged, so the client's encoding and the
    // service's answer agree on the whole structure.
    EXPECT_EQ(post.blocks, std::vector<NuvloBlock>{block});
    EXPECT_EQ(post.groupInfo.groupID, "g-general");

    // Pages of the group, newest first, two at a time.
    NextQuery query;
    query.memberID = "m-alice";
    query.limit = 2;
    NextQuerySort sort;
    sort.type = "create_on";
    sort.isDescent = true;
    query.sorts = {sort};
    // The group holds three posts now, the new one and two from the start. With a limit of 2 the
    // first page has two and a query for the rest; the second has one and no further query, which
    // is how a caller knows to stop.
    const auto first = runTask(repository.listGroupNuvlos("w-team", "g-general", query));
    ASSERT_EQ(first.items.size(), 2u);
    EXPECT_EQ(first.items[0].nuvloID, post.nuvloID);
    ASSERT_TRUE(first.nextQuery);
    // The next query is passed on as it came, sort and limit included. The assertion above has to
    // stay, as dereferencing an empty optional is undefined.
    const auto second = runTask(repository.listGroupNuvlos("w-team", "g-general", *first.nextQuery));
    ASSERT_EQ(second.items.size(), 1u);
    EXPECT_EQ(second.items[0].nuvloID, "n-welcome");
    EXPECT_FALSE(second.nextQuery);

    const auto comment = get<API::CreateCommentResponseData>(
        API::CreateNuvloComment{"w-team", post.nuvloID, {"m-alice", {"m-bob"}, {block}, std::nullopt}});
    EXPECT_EQ(comment.comment.commentAuthor.memberID, "m-alice");
    const auto comments = get<AnyStreamable<CommentData>>(
        API::ListNuvloComments{"w-team", post.nuvloID, {std::nullopt, 20, API::ListQuery::Order::desc}});
    ASSERT_EQ(comments.items.size(), 1u);
    // Some endpoints answer with an empty string where others say "ok". Both are success, so the
    // exact text is compared for each.
    EXPECT_EQ(runTask(repository.ackNuvloComments("w-team", post.nuvloID, {"m-alice"})), "");

    const auto reaction = get<ReactionData>(API::CreateNuvloReaction{"w-team", post.nuvloID, {"m-alice", "heart"}});
    EXPECT_EQ(reaction.code, "heart");
    // Deleting needs the ID the service gave the reaction; the code "heart" does not identify it.
    EXPECT_EQ(runTask(repository.deleteNuvloReaction("w-team", post.nuvloID, reaction.reactionID, {"m-alice"})), "");

    EXPECT_EQ(runTask(repository.pinNuvlo("w-team", "g-general", post.nuvloID, {"m-alice"})), "");
    // Checked between pinning and unpinning, since afterwards the list no longer shows the pin.
    EXPECT_EQ(get<AnyStreamable<NuvloData>>(API::ListPinNuvlos{"w-team", "g-general", {"m-alice"}}).items.size(), 1u);
    EXPECT_EQ(runTask(repository.unpinNuvlo("w-team", "g-general", post.nuvloID)), "");
    EXPECT_EQ(runTask(repository.starNuvlo("w-team", post.nuvloID, {"m-alice"})), "");
    API::ListNuvlosQuery starred;
    // The two fields do different work: the first names the member who asks, the second filters by
    // who starred. With the filter the other posts drop out and one remains.
    starred.memberID = "m-alice";
    starred.starredByMemberID = "m-alice";
    const auto starredPosts = get<AnyStreamable<NuvloData>>(API::ListNuvlos{"w-team", starred});
    ASSERT_EQ(starredPosts.items.size(), 1u);
    EXPECT_TRUE(starredPosts.items[0].hasStarred);
    EXPECT_EQ(runTask(repository.unstarNuvlo("w-team", post.nuvloID, {"m-alice"})), "");
    EXPECT_EQ(runTask(repository.addNuvloLastView("w-team", post.nuvloID, {"m-alice"})), "");

    const auto copy = runTask(repository.copyNuvlo("w-team", post.nuvloID, {"g-general", "g-design", "m-alice", {}}));
    API::ListNuvlosQuery single;
    single.memberID = "m-alice";
    single.nuvloID = copy.nuvloID;
    // Looked up by the copy's own ID, so the group found is that of the copy and not of the source
    // in g-general. at(0) throws on an empty list where operator[] would be undefined.
    EXPECT_EQ(get<AnyStreamable<NuvloData>>(API::ListNuvlos{"w-team", single}).items.at(0).groupInfo.groupID,
              "g-design");
}

TEST_F(Repository, ThreadsDirectMessagesAndConnections) {
    signIn();
    // A direct message conversation is decoded as the same type as a post, so its `nuvloID` can be
    // matched against the list below.
    const auto conversation =
        get<NuvloData>(API::CreateWorkspaceDirectMessage{"w-team", "m-alice", {"m-bob"}});
    const auto conversations = get<AnyStreamable<NuvloData>>(
        API::ListWorkspaceDirectMessages{"w-team", "m-alice", {std::nullopt, 20, API::ListQuery::Order::desc}});
    ASSERT_EQ(conversations.items.size(), 1u);
    EXPECT_EQ(conversations.items[0].nuvloID, conversation.nuvloID);
    // Opening a conversation without writing in it leaves nothing unread.
    EXPECT_EQ(get<API::DirectMessagesUnreadCountResponse>(API::GetWorkspaceDirectMessagesUnreadCount{"w-team", "m-alice"})
                  .unreadCount,
              0);
    const auto threads = get<AnyStreamable<NuvloData>>(
        API::ListWorkspaceThreads{"w-team", "m-alice", {std::nullopt, 20, API::ListQuery::Order::desc}});
    EXPECT_FALSE(threads.items.empty());
    // The count is not compared; the call passes if the request is accepted and the answer
    // decodes.
    get<API::ThreadsUnreadCountResponse>(API::GetWorkspaceThreadsUnreadCount{"w-team", "m-alice"});
    const auto connections = runTask(repository.getSupportedConnections());
    EXPECT_EQ(connections.items.size(), 1u);
}

TEST_F(Repository, AnswersThatDoNotDecode) {
    signIn();
    // Two answers with a success status that hold no post: 204 with an empty body, then 200 with
    // an empty object. Both must end as a decoding error and not as a post with blank fields.
    support::controlWithText("fault", R"({"path":"/f2b/v1/workspaces/w-team/nuvlos/n-welcome:copy","status":204,"body":""})");
    EXPECT_THROW(runTask(repository.copyNuvlo("w-team", "n-welcome", {"g-general", "g-design", "m-alice", {}})),
                 coding::DecodingError);
    support::controlWithText("fault", R"({"path":"/f2b/v1/workspaces/w-team/nuvlos/n-welcome:copy","status":200,"body":"{}"})");
    EXPECT_THROW(runTask(repository.copyNuvlo("w-team", "n-welcome", {"g-general", "g-design", "m-alice", {}})),
                 coding::DecodingError);
    // A status outside the 2xx range is reported as an APIError that carries it, before any
    // decoding error, even though HTTP does not class 300 as an error.
    support::controlWithText("fault", R"({"path":"/f2b/v1/workspaces/w-team/groups/g-general/nuvlos","status":300})");
    try {
        runTask(repository.listGroupNuvlos("w-team", "g-general", NextQuery{}));
        ADD_FAILURE();
    } catch (const APIError& error) {
        EXPECT_EQ(error.status(), 300);
    }
}

// Several requests refused at once sign the process out once; the hook runs before each caller
// sees its error, and only for the token that was refused.
TEST_F(Repository, ConcurrentRefusalsRunTheHookOnce) {
    signIn();
    // Kept for later, because the refusal takes it out of the middleware and the recorded requests
    // are compared with it.
    const auto refusedToken = services.authMiddleware->token();
    ASSERT_TRUE(refusedToken);
    // Drops the login request from the record, so the list read below holds the refused calls
    // alone.
    support::clearRecordedRequests();
    support::controlWithText("fault", R"({"path":"/f2b/v1/connection/supportedConnections","status":401,"count":5})");
    std::vector<QCoro::Task<int>> calls;
    for (int i = 0; i < 5; ++i) {
        // The lambda captures nothing and takes what it needs as parameters. It is a temporary
        // that is gone once push_back returns, while its coroutine is still suspended; captures
        // would dangle, whereas parameters are kept in the coroutine's frame. Both references
        // point to fixture members, which outlive the tasks.
        calls.push_back([](const NuvloWebRepository& repo, int& runs) -> QCoro::Task<int> {
            try {
                co_await repo.getSupportedConnections();
            } catch (const APIError& error) {
                EXPECT_EQ(error.status(), 401);
                // Checked inside the catch block, so it shows the order as well: by the time a
                // caller sees its error the hook has already run, and for the later callers it is
                // still 1.
                EXPECT_EQ(runs, 1);
                co_return 1;
            }
            co_return 0;
        }(repository, hookRuns));
    }
    int refused = 0;
    // QCoro tasks start when they are created, so all five requests are under way before the first
    // is waited for. Running them one by one here does not put them in sequence.
    for (auto& call : calls) refused += runTask(std::move(call));
    EXPECT_EQ(refused, 5);
    EXPECT_EQ(hookRuns, 1);
    // The fixture's hook does no more than count, so the missing token shows that the refusal
    // itself cleared it.
    EXPECT_FALSE(services.authMiddleware->token());
    const QJsonArray sent = support::recordedRequests("api");
    // Five calls and five requests: a refused call is not sent again.
    ASSERT_EQ(sent.size(), 5);
    for (const auto& request : sent) {
        EXPECT_EQ(request.toObject()["headers"].toObject()["authorization"].toString().toStdString(),
                  "Bearer " + *refusedToken);
    }

    // A refusal that arrives after the user signed in again is about the old token: the new one
    // stays and nobody is signed out.
    signIn();
    // The delay keeps the refusal back for 1.5 s, which leaves time for Bob's login to finish
    // while the first request is still waiting.
    support::controlWithText(
        "fault", R"({"path":"/f2b/v1/connection/supportedConnections","status":401,"delayMs":1500})");
    auto late = repository.getSupportedConnections();  // sent at once with the token of now
    const auto bob = get<AuthData>(API::LoginViaPassword{{"bob@nuvlo.test", "bob-local-password"}});
    services.authMiddleware->setToken(bob.accessToken);
    const auto newToken = services.authMiddleware->token();
    ASSERT_NE(newToken, refusedToken);
    try {
        // The task was started before Bob's token was set, so its 401 belongs to the older one.
        // The caller still gets the error; just the signing out is left undone.
        runTask(std::move(late));
        ADD_FAILURE() << "the delayed refusal did not arrive";
    } catch (const APIError& error) {
        EXPECT_EQ(error.status(), 401);
    }
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(services.authMiddleware->token(), newToken);

    // The service itself refuses a token it does not know: the hook runs once more.
    services.authMiddleware->setToken("no-such-token");
    // The count goes from 1 to 2 because this token is the current one when it is refused. It is
    // cleared with that, which sets up the last step.
    EXPECT_THROW(runTask(repository.getSupportedConnections()), APIError);
    EXPECT_EQ(hookRuns, 2);
    // Without a token there is nobody to sign out.
    EXPECT_THROW(runTask(repository.getSupportedConnections()), APIError);
    EXPECT_EQ(hookRuns, 2);
}

TEST_F(Repository, TheRequestOnTheWire) {
    signIn();
    support::clearRecordedRequests();
    runTask(repository.unpinNuvlo("w-team", "g-general", "n-welcome"));
    const QJsonArray requests = support::recordedRequests();
    // The service records requests in order of arrival, and the record was cleared after the
    // login, so the last entry is the unpin call.
    const QJsonObject sent = requests.last().toObject();
    EXPECT_EQ(sent["method"].toString(), "DELETE");
    EXPECT_EQ(sent["path"].toString(), "/f2b/v1/workspaces/w-team/groups/g-general/pins/n-welcome");
    const QJsonObject headers = sent["headers"].toObject();
    EXPECT_TRUE(headers["authorization"].toString().startsWith("Bearer "));
    // Header names are looked up in lower case, the form in which the service records them. The
    // trace ID is 32 characters long.
    EXPECT_EQ(headers["nuvlo-trace-id"].toString().size(), 32);
    // A DELETE without a body must not announce a content type.
    EXPECT_FALSE(headers.contains("content-type"));
    // The leading ampersand is part of the check: the version must follow another query item, so
    // putting it first would fail here.
    EXPECT_TRUE(sent["query"].toString().contains("&apiVersion=2"));
}

// The service refuses a request that lacks what the client always sends, as the real one does,
// so the client's requests passing in the tests above shows they carry it.
TEST_F(Repository, TheServiceRefusesRequestsWithoutTheClientsCommonParts) {
    using orvane::web::testing::TestCall;
    // Chosen because it works without a sign-in and has a JSON body, so the content type can be
    // tested along with the headers and the query.
    const API sendCode = API::SendCode{{"new@nuvlo.test", API::SendCodePayload::CodeType::signUp}};
    // Each case makes one change to a complete request and names the status expected for it.
    struct Case {
        const char* name;
        std::function<void(TestCall&)> change;
        int status;
    };
    // The first case changes nothing and must give 200. It shows that the hand-built request is
    // complete, so each refusal after it comes from the one thing changed. Wrong common parts give
    // 400, a wrong content type 415. The bad trace ID keeps its 32 characters, so its digits alone
    // are at fault.
    const Case cases[] = {
        {"as the client sends it", [](TestCall&) {}, 200},
        {"without the API version header", [](TestCall& c) { c.headers_->erase("nuvlo-api-version"); }, 400},
        {"with another API version header", [](TestCall& c) { (*c.headers_)["nuvlo-api-version"] = "1"; }, 400},
        {"without a trace ID", [](TestCall& c) { c.headers_->erase("nuvlo-trace-id"); }, 400},
        {"with a trace ID that is no hexadecimal number",
         [](TestCall& c) { (*c.headers_)["nuvlo-trace-id"] = std::string(32, 'x'); }, 400},
        {"without the common query", [](TestCall& c) { c.commonQuery_.reset(); }, 400},
        {"with another API version in the query",
         [](TestCall& c) { c.commonQuery_ = orvane::web::encodable(API::NuvloWebAPIQuery{123, 1}); }, 400},
        {"without a content type", [](TestCall& c) { c.headers_->erase("Content-Type"); }, 415},
        {"with the JSON body called a form",
         [](TestCall& c) { (*c.headers_)["Content-Type"] = "multipart/form-data; boundary=b"; }, 415},
        {"with the JSON body called text", [](TestCall& c) { (*c.headers_)["Content-Type"] = "text/plain"; }, 415},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new call for each case, so that one case's change does not carry over to the next.
        TestCall call;
        call.path_ = sendCode.path();
        call.method_ = sendCode.method();
        call.headers_ = sendCode.headers();
        call.commonQuery_ = sendCode.commonQuery();
        call.query_ = sendCode.query();
        call.body_ = sendCode.body();
        // Comes after all parts are filled in: the changes reach into the headers and the common
        // query, and a later assignment would undo them.
        c.change(call);
        // A call that succeeds throws nothing and reports no status, so 200 stands for that; a
        // refusal overwrites it.
        int status = 200;
        try {
            runTask(repository.call<std::string>(call));
        } catch (const APIError& error) {
            status = error.status();
        }
        EXPECT_EQ(status, c.status);
    }
}

TEST_F(Repository, ConstructionAndLogOptions) {
    // Built without a base URL or a hook, so the address comes from the environment and logging is
    // limited to errors. No request is sent in this test.
    const NuvloWebRepository environment(services);
    EXPECT_EQ(environment.baseURL, "https://" + NuvloEnv::apiDomain());
    EXPECT_EQ(environment.logLevel, orvane::web::LogOptions{orvane::web::LogOption::error});
    // `with` returns another repository and leaves this one as it was: the new one has two log
    // options, the first still has one, and the base URL is carried over.
    const NuvloWebRepository verbose = environment.with({orvane::web::LogOption::request, orvane::web::LogOption::error});
    EXPECT_EQ(verbose.logLevel.size(), 2u);
    EXPECT_EQ(environment.logLevel.size(), 1u);
    EXPECT_EQ(verbose.baseURL, environment.baseURL);
}

}  // namespace
