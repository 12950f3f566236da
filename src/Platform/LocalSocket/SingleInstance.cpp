/*
 * Decides by a file lock whether this process becomes the running instance or hands its message to
 * the one that is. The private folder is ensured first because both the lock file and the socket
 * live in it. The lock winner builds the server and keeps the descriptor open until after the
 * server is gone; a loser forwards and gets null.
 */
#include "Platform/LocalSocket/SingleInstance.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>

#include "Platform/LocalSocket/InstanceClient.h"
#include "Platform/LocalSocket/RuntimeDirectory.h"
#include "Platform/LocalSocket/SingleInstanceError.h"
#include "NuvloRuntime/Clock.h"
#include "Platform/Runtime/SystemClock.h"

namespace nuvlo::platform {

namespace {

// The lock's file descriptor when this process got it; -1 when another process holds it.
int tryLock(const QString& directory) {
    const QByteArray path = QFile::encodeName(directory + QStringLiteral("/instance.lock"));
    // O_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy would
    // hold the lock after the instance ended. O_NOFOLLOW makes a symbolic link at this name an
    // error.
    const int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw SingleInstanceError(SingleInstanceError::Kind::untrustedDirectory,
                                  "Cannot open the instance lock in " + directory.toStdString() + ": " +
                                      std::strerror(errno));
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return descriptor;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(descriptor);
    // Only this error means another holder; other failures throw, so they do not lead to
    // forwarding to an instance that may not exist.
    if (error == EWOULDBLOCK) return -1;
    throw SingleInstanceError(SingleInstanceError::Kind::untrustedDirectory,
                              "Cannot take the instance lock in " + directory.toStdString() + ": " +
                                  std::strerror(error));
}

}  // namespace

QString SingleInstance::socketPath(const QString& directory) { return directory + QStringLiteral("/instance.socket"); }

std::unique_ptr<SingleInstance> SingleInstance::claim(const Options& options, const InstanceMessage& message) {
    ensurePrivateDirectory(options.directory, options.owner);
    const int lock = tryLock(options.directory);
    if (lock < 0) {
        forwardToRunningInstance(socketPath(options.directory), message, options.owner, options.forwardTimeout);
        return nullptr;
    }
    // Until a SingleInstance owns the descriptor, a throw has to close it here, or this process
    // would keep the lock without serving and block later starts.
    try {
        runtime::Clock& clock = options.clock ? *options.clock : systemClock();
        auto server = std::make_unique<InstanceServer>(socketPath(options.directory), options.owner, clock);
        return std::unique_ptr<SingleInstance>(new SingleInstance(lock, std::move(server)));
    } catch (...) {
        ::close(lock);
        throw;
    }
}

// Takes over the open, locked descriptor; the destructor closes it, which releases the lock.
SingleInstance::SingleInstance(int lockDescriptor, std::unique_ptr<InstanceServer> server)
    : lockDescriptor_(lockDescriptor), server_(std::move(server)) {}

SingleInstance::~SingleInstance() {
    // The socket goes before the lock, so a start that gets the lock never meets a live socket.
    server_.reset();
    ::close(lockDescriptor_);
}

}  // namespace nuvlo::platform
