#pragma once

#include <QString>

#include <chrono>

#include <sys/types.h>

#include "Platform/LocalSocket/InstanceMessage.h"

namespace nuvlo::platform {

// Hands `message` to the instance listening at `socketPath` and waits for its answer. The socket
// file and the process that listens on it must belong to `owner`, so arguments (a sign-in
// callback among them) never reach another user's process. An instance that is still starting,
// or that closes the connection unanswered to make room for other starts, is tried again until
// `timeout` has passed. Blocking: meant for the start of a process that exits right after.
// Throws SingleInstanceError.
void forwardToRunningInstance(const QString& socketPath, const InstanceMessage& message, uid_t owner,
                              std::chrono::milliseconds timeout);

}  // namespace nuvlo::platform
