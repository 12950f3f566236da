// The store's realtime channel: the workspace websocket follows the signed-in user, and what it
// receives goes to the change handler.

#include <spdlog/spdlog.h>

#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/WorkspaceSocket/NuvloWebSocket.h"

namespace nuvlo::store {

void NuvloStore::connectWorkspaceSocket(const std::string& token, const std::string& userID) {
    socket_->initSocket(token, userID);
}

void NuvloStore::closeWorkspaceSocket() { socket_->close(); }

void NuvloStore::handleSocketMessage(const socketsupport::IncomingMessageType& message) {
    using ChangeNotify = socketsupport::IncomingMessageType::ChangeNotify;
    const auto* changes = std::get_if<ChangeNotify>(&message.value);
    if (!changes) return;  // the connection's own messages: the websocket client handles them
    handleChangeNotify(changes->message.data.value_or(std::vector<socketsupport::ChangeNotifyData>{}));
}

void NuvloStore::handleChangeNotify(const std::vector<socketsupport::ChangeNotifyData>& changes) {
    // The realtime-update part of the store applies the changes to its maps; until it is built
    // they are only noted.
    if (!changes.empty()) logger_->debug("{} change notifications received", changes.size());
}

}  // namespace nuvlo::store
