#pragma once

#include <QString>

#include <chrono>
#include <memory>

#include <sys/types.h>
#include <unistd.h>

#include "Platform/LocalSocket/InstanceServer.h"

namespace nuvlo::runtime {
class Clock;
}

namespace nuvlo::platform {

// One running instance per user: the first start listens on a socket in a user-private folder;
// later starts hand their arguments to it (a sign-in callback URL the browser opened, a capture
// or upload request) and exit.
//
//     auto instance = SingleInstance::claim({.directory = defaultInstanceDirectory(appID)}, message);
//     if (!instance) return 0;  // handed on
//     instance->server().setHandler(...);
class SingleInstance {
public:
    struct Options {
        QString directory;           // made private (0700) if missing; see defaultInstanceDirectory
        uid_t owner = ::getuid();    // whose folder, socket and processes are trusted
        // Long enough for a start on a busy machine, where the instance may take seconds to get
        // to each of many starts; an instance that answers none is rare, and the start that
        // meets one has nobody waiting on it but the desktop.
        std::chrono::milliseconds forwardTimeout = std::chrono::seconds(20);
        runtime::Clock* clock = nullptr;  // the system clock when null
    };

    // Becomes the running instance and returns it, or hands `message` to the instance that runs
    // and returns null (the program then exits with status 0). Which of the two is decided by a
    // lock that the running instance holds for its whole life, so a socket file left by an
    // instance that ended is replaced rather than trusted. Throws SingleInstanceError.
    static std::unique_ptr<SingleInstance> claim(const Options& options, const InstanceMessage& message);

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    InstanceServer& server() noexcept { return *server_; }

    static QString socketPath(const QString& directory);

private:
    SingleInstance(int lockDescriptor, std::unique_ptr<InstanceServer> server);

    int lockDescriptor_;
    std::unique_ptr<InstanceServer> server_;
};

}  // namespace nuvlo::platform
