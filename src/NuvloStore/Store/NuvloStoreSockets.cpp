// The store's realtime channels: the workspace websocket follows the signed-in user.

#include "NuvloStore/Store/NuvloStore.h"

namespace nuvlo::store {

void NuvloStore::connectWorkspaceSocket(const std::string& token, const std::string& userID) {
    (void)token;
    (void)userID;
}

void NuvloStore::closeWorkspaceSocket() {}

}  // namespace nuvlo::store
