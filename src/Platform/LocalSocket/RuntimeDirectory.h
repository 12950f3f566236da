#pragma once

// The user-private folder that holds the single-instance socket, and the ownership checks
// around it. Everything here refuses rather than repairs what another user could have placed.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string_view>

#include <sys/types.h>

namespace nuvlo::platform {

// $XDG_RUNTIME_DIR/<applicationID> (Qt's per-user runtime folder when the variable is unset or
// not absolute). Throws SingleInstanceError (noRuntimeDirectory) when there is none.
QString defaultInstanceDirectory(std::string_view applicationID);

// Creates `path` with mode 0700 when missing. It must then be a real folder (not a symbolic
// link) owned by `owner`; a folder of ours that others may enter is closed to them again.
// Throws SingleInstanceError (untrustedDirectory).
void ensurePrivateDirectory(const QString& path, uid_t owner);

// Whether a socket file is at `path`: false when nothing is there; true for a socket owned by
// `owner`. Anything else (another user's socket, a file of another kind, a symbolic link)
// throws SingleInstanceError (untrustedSocket).
bool ownSocketExists(const QString& path, uid_t owner);

// The user ID of the process at the other end of a connected local socket.
std::optional<uid_t> peerUserID(qintptr socketDescriptor);

}  // namespace nuvlo::platform
