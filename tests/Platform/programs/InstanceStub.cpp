// A stand-in for the application at its start: it becomes the running instance or hands its
// arguments to the one that runs, as the program does when the browser opens a callback URL.
//
//     instance_stub [--dir FOLDER] [--as-uid UID] [--busy-ms MS] [--] ARGUMENTS...
//
// --dir: the socket folder (default: the user's runtime folder); --as-uid: trust this user ID
// instead of our own, to play a process of another user; --busy-ms: as the running instance,
// keep the main thread busy that long with each message received, as the program is while it
// opens the window a request asks for. As the running instance it writes
// "ready <pid>" and then "message <JSON>" for every message it receives, one line each, on
// standard output, and runs until it is terminated. Exit status: 0 when it handed its arguments
// on, 3 with "error <kind>: <text>" on standard error when that failed.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "Platform/LocalSocket/ProcessArguments.h"
#include "Platform/LocalSocket/RuntimeDirectory.h"
#include "Platform/LocalSocket/SingleInstance.h"
#include "Platform/LocalSocket/SingleInstanceError.h"

using namespace nuvlo::platform;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::vector<std::string> all = takeProcessArguments(argc, argv);

    SingleInstance::Options options;
    std::vector<std::string> arguments;
    long busyMilliseconds = 0;
    std::size_t i = 0;
    for (; i < all.size(); ++i) {
        if (all[i] == "--dir" && i + 1 < all.size()) {
            options.directory = QString::fromStdString(all[++i]);
        } else if (all[i] == "--as-uid" && i + 1 < all.size()) {
            options.owner = static_cast<uid_t>(std::stoul(all[++i]));
        } else if (all[i] == "--busy-ms" && i + 1 < all.size()) {
            busyMilliseconds = std::stol(all[++i]);
        } else if (all[i] == "--") {
            ++i;
            break;
        } else {
            break;
        }
    }
    arguments.assign(all.begin() + static_cast<std::ptrdiff_t>(i), all.end());

    try {
        if (options.directory.isEmpty()) options.directory = defaultInstanceDirectory("nuvlo-instance-stub");
        InstanceMessage message;
        message.arguments = arguments;
        message.workingDirectory = QDir::currentPath().toStdString();
        auto instance = SingleInstance::claim(options, message);
        if (!instance) return 0;
        instance->server().setHandler([busyMilliseconds](InstanceMessage received) {
            std::cout << "message " << nuvlo::core::coding::encodeJSON(received) << std::endl;
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < busyMilliseconds) {
            }
        });
        std::cout << "ready " << QCoreApplication::applicationPid() << std::endl;
        return app.exec();
    } catch (const SingleInstanceError& error) {
        std::cerr << "error " << static_cast<int>(error.kind()) << ": " << error.what() << std::endl;
        return 3;
    }
}
