// Install-time tool: writes the system-wide desktop entries with the same code that writes the
// user's own at run time, so the two cannot say different things:
//   - <applications>/<applicationID>.desktop: the program, handler of its sign-in callback scheme;
//   - <applications>/<applicationID>.upload.desktop: "Open With" for the image types it reads;
//   - <template folder>/autostart/<applicationID>.desktop: the launch-at-login entry, byte for
//     byte the file the program puts in the user's autostart folder when launch at login is on.
// The two application entries also name the installed theme icon.
//   nuvlo-write-desktop-entries <applicationID> <name> <scheme> <program> <applications> <template folder>

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "Nuvlo_Capture/Shell/ImageUploadEntry.h"
#include "Platform/DesktopEntry/AutostartEntry.h"
#include "Platform/DesktopEntry/DesktopEntry.h"

namespace {

void write(const QString& folder, const std::string& fileName, const std::string& text) {
    const QString path = folder + QLatin1Char('/') + QString::fromStdString(fileName);
    QSaveFile file(path);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s <applicationID> <name> <scheme> <program> <applications> <template folder>\n", argv[0]);
        return 2;
    }
    const std::string applicationID = argv[1];
    const std::string name = argv[2];
    const std::string scheme = argv[3];
    const std::string program = argv[4];
    const QString applications = QString::fromLocal8Bit(argv[5]);
    // The autostart writer puts its entry under $XDG_CONFIG_HOME/autostart.
    qputenv("XDG_CONFIG_HOME", argv[6]);
    // The upload entry's types are the image formats Qt reads here, plugins included.
    QCoreApplication application(argc, argv);
    try {
        const std::string icon = "Icon=" + applicationID + "\n";
        nuvlo::platform::DesktopEntry entry{applicationID, name, program, {scheme}};
        entry.takesScreenshots = true;
        write(applications, applicationID + ".desktop", nuvlo::platform::desktopEntryText(entry) + icon);
        const auto upload = nuvlo::capture::imageUploadEntry(applicationID, name, program);
        write(applications, upload.applicationID + ".desktop", nuvlo::platform::desktopEntryText(upload) + icon);
        nuvlo::platform::setLaunchAtLogin(entry, true);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
