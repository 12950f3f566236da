// Push registration. This desktop has no push service and never gets a device token; the actions
// stay for a platform that has one and fail plainly without a token.

#include "NuvloCore/NuvloEnv.h"
#include "NuvloRuntime/Clock.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/WorkspaceSocket/NuvloAPNsHelper.h"

namespace nuvlo::store {

namespace {

using APNsError = NuvloStoreError::APNsError;
using PushAPI = NuvloAPNsHelper::API;

// A registration waits this long, once, for a token that is about to arrive.
constexpr runtime::Duration kDeviceTokenWait{3000};

// Used where the device token is absent: register, update, mute and unmute throw it, while
// logoutAPNs stores it in error.
NuvloStoreError missingDeviceToken() { return NuvloStoreError::apnsError(APNsError::deviceTokenInvalid(std::nullopt)); }

// Sends one case on the store's push client; the endpoint is a named local of the caller.
QCoro::Task<void> sendPush(const NuvloAPNsHelper& helper, const PushAPI& endpoint) {
    // The parameter is a reference, and a coroutine frame keeps it as one, so the copy gives the
    // request a client that lives as long as this frame. The endpoint stays a reference, which
    // holds because callers await this task while their own frame still owns the endpoint.
    const NuvloAPNsHelper client = helper;
    co_await client.call<std::string>(endpoint, orvane::web::HTTPCodes::success);
}

}  // namespace

// Needs a device token first and a signed-in user second, and throws a different error for each.
// The sandbox flag and the enable states go into the request unchanged.
QCoro::Task<void> NuvloStore::registerAPNs(std::map<std::string, WorkspacePushInfo> workspaceEnableStates,
                                           bool isSandbox) {
    // Taken before the wait so that a reinit() during it, which raises generation_, can be noticed
    // by ensureCurrent afterwards.
    const auto generation = generation_;
    // With a token at hand there is no delay. Without one the full wait is spent, even if a token
    // arrives early in it, and the token is then read afresh below.
    if (!deviceToken.get()) {
        runtime::SleepAwaitable wait(clock_, kDeviceTokenWait);
        co_await std::move(wait);
        ensureCurrent(generation);
    }
    const auto token = deviceToken.get();
    if (!token) throw missingDeviceToken();
    // Looked up after the wait because the pointer refers to account data that may change while
    // the coroutine is suspended. The user ID is copied into the endpoint before the next
    // suspension.
    const core::UserInfo* user = signedInUser();
    if (!user) throw NuvloStoreError::unauthorized();
    const PushAPI endpoint = PushAPI::RegisterAPNs{{*token, user->user.id, NuvloAPNsHelper::envOf(core::NuvloEnv::env()),
                                                    std::move(workspaceEnableStates), isSandbox}};
    // Only a failure of the send is wrapped as registerFailed. The missing token and the missing
    // user were thrown above and reach the caller as they are.
    try {
        co_await sendPush(*apnsHelper_, endpoint);
    } catch (...) {
        throw NuvloStoreError::apnsError(APNsError::registerFailed(std::current_exception()));
    }
}

// For callers that do not handle exceptions: it runs registerAPNs and hands whatever that throws
// to publish, along with the generation from before the start, so that the failure is tied to the
// session it came from.
QCoro::Task<void> NuvloStore::registerAPNsPublishingError(std::map<std::string, WorkspacePushInfo> workspaceEnableStates,
                                                          bool isSandbox) {
    const auto generation = generation_;
    try {
        auto registering = registerAPNs(std::move(workspaceEnableStates), isSandbox);
        co_await std::move(registering);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Unlike registerAPNs this neither waits for a token nor looks at the signed-in user. A failed
// send is wrapped in the same registerFailed error.
QCoro::Task<void> NuvloStore::updateAPNs(std::string workspaceID, NuvloAPNsHelper::WorkspaceEnableState enableStates,
                                         bool isSandbox) {
    const auto token = deviceToken.get();
    if (!token) throw missingDeviceToken();
    const PushAPI endpoint = PushAPI::UpdateAPNs{
        *token, {std::move(workspaceID), NuvloAPNsHelper::envOf(core::NuvloEnv::env()), enableStates, isSandbox}};
    try {
        co_await sendPush(*apnsHelper_, endpoint);
    } catch (...) {
        throw NuvloStoreError::apnsError(APNsError::registerFailed(std::current_exception()));
    }
}

QCoro::Task<void> NuvloStore::updateAPNsPublishingError(std::string workspaceID,
                                                        NuvloAPNsHelper::WorkspaceEnableState enableStates,
                                                        bool isSandbox) {
    const auto generation = generation_;
    try {
        auto updating = updateAPNs(std::move(workspaceID), enableStates, isSandbox);
        co_await std::move(updating);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Has no throwing twin: a missing token goes straight into error and the task ends normally, and a
// failed send is published as it was thrown, without the registerFailed wrapping.
QCoro::Task<void> NuvloStore::logoutAPNs(bool isSandbox) {
    const auto generation = generation_;
    const auto token = deviceToken.get();
    if (!token) {
        error.set(missingDeviceToken());
        co_return;
    }
    try {
        const PushAPI endpoint = PushAPI::LogoutAPNs{*token, {isSandbox}};
        co_await sendPush(*apnsHelper_, endpoint);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// A failed send reaches the caller unwrapped. The workspace ID is not compared with the cached
// workspaces, because the request needs nothing else from them; unmuteWorkspace does need more.
QCoro::Task<void> NuvloStore::muteWorkspace(std::string workspaceID) {
    const auto token = deviceToken.get();
    if (!token) throw missingDeviceToken();
    const PushAPI endpoint = PushAPI::MuteWorkspace{{*token, std::move(workspaceID)}};
    co_await sendPush(*apnsHelper_, endpoint);
}

// The request carries the user's member ID in the workspace and the user's own token, so both must
// be known here. The checks run in the order device token, workspace, user, and the first that
// fails decides the error.
QCoro::Task<void> NuvloStore::unmuteWorkspace(std::string workspaceID) {
    const auto token = deviceToken.get();
    if (!token) throw missingDeviceToken();
    // workspaces() builds a new map on each call, so it is held in a local; an iterator into the
    // temporary would dangle.
    const auto all = workspaces();
    const auto workspace = all.find(workspaceID);
    if (workspace == all.end()) throw NuvloStoreError::invalidWorkspaceID(workspaceID);
    const core::UserInfo* user = signedInUser();
    if (!user || !user->token) throw NuvloStoreError::unauthorized();
    const PushAPI endpoint =
        PushAPI::UnmuteWorkspace{{*token, {workspaceID, workspace->second.userMemberInfo.memberID}, *user->token}};
    co_await sendPush(*apnsHelper_, endpoint);
}

}  // namespace nuvlo::store
