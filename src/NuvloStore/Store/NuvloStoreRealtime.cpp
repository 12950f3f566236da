// The websocket room actions: which workspaces the service sends change events for, and which
// workspace room the user is present in.

#include "NuvloSocketSupport/IncomingMessageType.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/WorkspaceSocket/NuvloWebSocket.h"

namespace nuvlo::store {

// Does nothing unless the user info is loaded and holds a user, since loaded data may also be
// empty. With no workspaces known, no empty subscription is sent.
QCoro::Task<void> NuvloStore::subscribeWorkspaces() {
    const auto& state = userInfo.get();
    if (state.state() != UserInfoState::State::loaded || !state.data() || !*state.data()) co_return;
    const std::string userID = (*state.data())->user.id;
    std::vector<std::string> workspaceIDs;
    for (const auto& [id, workspace] : workspaces()) workspaceIDs.push_back(id);
    if (workspaceIDs.empty()) co_return;
    socket_->subscribeWorkspaces(std::move(workspaceIDs), userID);
}

QCoro::Task<void> NuvloStore::joinRoom(core::WorkspaceData workspace) {
    socket_->joinWorkspaceRoom(workspace.workspaceID, workspace.userMemberInfo.memberID);
    co_return;
}

QCoro::Task<void> NuvloStore::leaveRoom(core::WorkspaceData workspace) {
    socket_->leaveWorkspaceRoom(workspace.workspaceID, workspace.userMemberInfo.memberID);
    co_return;
}

// Goes by the workspaces known at this moment; one that is loaded later needs its own joinRoom.
QCoro::Task<void> NuvloStore::joinAllWorkspaceRooms() {
    for (const auto& [id, workspace] : workspaces()) socket_->joinWorkspaceRoom(id, workspace.userMemberInfo.memberID);
    co_return;
}

QCoro::Task<void> NuvloStore::leaveAllWorkspaceRooms() {
    for (const auto& [id, workspace] : workspaces()) socket_->leaveWorkspaceRoom(id, workspace.userMemberInfo.memberID);
    co_return;
}

// Reopens the socket with the credentials it already holds, then subscribes and joins the rooms
// again.
void NuvloStore::reconnectSocket() {
    // Read before close() so that the reopening does not depend on what the socket keeps once
    // closed.
    const auto token = socket_->token();
    const auto userID = socket_->userID();
    socket_->close();
    if (token && userID) socket_->initSocket(*token, *userID);
    startTask(subscribeWorkspaces());
    startTask(joinAllWorkspaceRooms());
}

// Leaves the reconnecting to the two clients and, unlike reconnectSocket, starts no subscribing or
// joining itself.
void NuvloStore::reconnectRealtime() {
    socket_->reconnectNow();
    aiAgentSocket_->reconnectNow();
}

void NuvloStore::disconnectSocket() {
    // Rooms are left before the socket closes, as the leave messages need it open. The store comes
    // in as a parameter and not as a capture: captures live in the lambda object, which is gone
    // after this statement, while parameters are kept in the coroutine frame.
    startTask([](NuvloStore& store) -> QCoro::Task<void> {
        auto leaving = store.leaveAllWorkspaceRooms();
        co_await std::move(leaving);
        store.socket_->close();
    }(*this));
}

// Replaces the earlier onMessage callback. The store handles a message first and the given handler
// sees it second; an empty handler is allowed and leaves just the store's part.
QCoro::Task<void> NuvloStore::setSocketMessageHandler(
    std::function<void(const socketsupport::IncomingMessageType&)> handler) {
    socket_->onMessage = [this, handler = std::move(handler)](const socketsupport::IncomingMessageType& message) {
        handleSocketMessage(message);
        if (handler) handler(message);
    };
    co_return;
}

}  // namespace nuvlo::store
