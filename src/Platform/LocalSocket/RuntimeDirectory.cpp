/*
 * Picks the per-user folder for the instance socket and checks who owns the folder, the socket
 * file and the connected peer. The file checks use lstat, so a symbolic link is judged as itself
 * and fails the type test instead of leading elsewhere. Failed checks on paths throw with the path
 * in the text, while an unreadable peer identity comes back as an empty optional that the caller
 * has to handle.
 */
#include "Platform/LocalSocket/RuntimeDirectory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>

#include "Platform/LocalSocket/SingleInstanceError.h"

namespace nuvlo::platform {

namespace {

std::string systemError(int error) { return std::strerror(error); }

}  // namespace

QString defaultInstanceDirectory(std::string_view applicationID) {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative value is treated like an unset one, since it would make the folder depend on the
    // directory each start runs in.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        // Qt makes /tmp/runtime-<user> with mode 0700 and refuses one that is not the user's.
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    if (base.isEmpty()) {
        throw SingleInstanceError(SingleInstanceError::Kind::noRuntimeDirectory,
                                  "There is no private runtime folder for this user (XDG_RUNTIME_DIR).");
    }
    return QDir::cleanPath(base) + QLatin1Char('/') +
           QString::fromUtf8(applicationID.data(), static_cast<qsizetype>(applicationID.size()));
}

// Creates only the last path component, so a missing parent ends in the "Cannot create" error.
void ensurePrivateDirectory(const QString& path, uid_t owner) {
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is not yet success: whatever already has this name still has to pass the type, owner
    // and mode checks below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        throw SingleInstanceError(SingleInstanceError::Kind::untrustedDirectory,
                                  "Cannot create " + path.toStdString() + ": " + systemError(errno));
    }
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        throw SingleInstanceError(SingleInstanceError::Kind::untrustedDirectory,
                                  "Cannot inspect " + path.toStdString() + ": " + systemError(errno));
    }
    if (!S_ISDIR(info.st_mode)) {
        throw SingleInstanceError(SingleInstanceError::Kind::untrustedDirectory,
                                  path.toStdString() + " is not a folder.");
    }
    if (info.st_uid != owner) {
        throw SingleInstanceError(SingleInstanceError::Kind::untrustedDirectory,
                                  path.toStdString() + " belongs to user " + std::to_string(info.st_uid) + ".");
    }
    // 077 selects the group and other bits: 0755 leaves 055 and triggers the chmod, 0700 leaves 0
    // and skips it. This comes after the type and owner checks, so the mode is changed only on a
    // folder that passed both.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        throw SingleInstanceError(SingleInstanceError::Kind::untrustedDirectory,
                                  path.toStdString() + " is open to other users and cannot be closed: " +
                                      systemError(errno));
    }
}

bool ownSocketExists(const QString& path, uid_t owner) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        // Only a missing file means "no socket"; other errors throw, so a path that cannot be
        // inspected is not taken for a free one.
        if (errno == ENOENT) return false;
        throw SingleInstanceError(SingleInstanceError::Kind::untrustedSocket,
                                  "Cannot inspect " + path.toStdString() + ": " + systemError(errno));
    }
    if (!S_ISSOCK(info.st_mode)) {
        throw SingleInstanceError(SingleInstanceError::Kind::untrustedSocket, path.toStdString() + " is not a socket.");
    }
    if (info.st_uid != owner) {
        throw SingleInstanceError(SingleInstanceError::Kind::untrustedSocket,
                                  path.toStdString() + " belongs to user " + std::to_string(info.st_uid) + ".");
    }
    return true;
}

std::optional<uid_t> peerUserID(qintptr socketDescriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    // The kernel supplies these credentials, not the peer's message. A reply of another length
    // counts as a failure, so a partly filled structure is never read.
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return std::nullopt;
    }
    return credentials.uid;
}

}  // namespace nuvlo::platform
