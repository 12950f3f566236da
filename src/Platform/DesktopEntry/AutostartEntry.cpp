/*
 * Switches a program's start at login on or off through a desktop entry in the user's autostart
 * folder. setLaunchAtLogin() writes or removes the file and isLaunchAtLogin() reads the state back
 * from it, so no separate setting has to be kept in step. Both find it through
 * autostartEntryPath(), which builds the name from the application ID.
 */
#include "Platform/DesktopEntry/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "Platform/DesktopEntry/DesktopEntryError.h"

namespace nuvlo::platform {

QString autostartEntryPath(const std::string& applicationID) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/") +
           QString::fromStdString(applicationID) + QStringLiteral(".desktop");
}

bool isLaunchAtLogin(const std::string& applicationID) {
    QFile file(autostartEntryPath(applicationID));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Small by construction; a larger file is not ours to trust.
    const QByteArray text = file.read(64 * 1024);
    for (const QByteArray& line : text.split('\n')) {
        // In the desktop autostart convention Hidden=true makes an entry count as absent, so the
        // file can exist while start at login is off.
        if (line.trimmed() == "Hidden=true") return false;
    }
    return true;
}

void setLaunchAtLogin(const DesktopEntry& entry, bool enabled) {
    DesktopEntry autostart{entry.applicationID, entry.name, entry.program, {}};
    autostart.opens = DesktopEntry::Opens::nothing;
    const std::string text = desktopEntryText(autostart);  // validates the ID before it names a file
    const QString path = autostartEntryPath(entry.applicationID);
    if (!enabled) {
        // A missing file already means off, so switching off twice is no error.
        if (QFile::exists(path) && !QFile::remove(path)) {
            throw DesktopEntryError(DesktopEntryError::Kind::writeFailed, "Cannot remove " + path.toStdString() + ".");
        }
        return;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        throw DesktopEntryError(DesktopEntryError::Kind::writeFailed, "Cannot create the folder of " + path.toStdString() + ".");
    }
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed write
    // leaves an earlier entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit()) {
        throw DesktopEntryError(DesktopEntryError::Kind::writeFailed, "Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    }
}

}  // namespace nuvlo::platform
