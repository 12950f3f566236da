/*
 * Hands http and https pages to the desktop and refuses any other address before a program starts.
 * The watched variant runs xdg-open as a child process that outlives the call, so a failure can
 * still be reported after it returned true. Without xdg-open it falls back to QDesktopServices,
 * and `failed` is then never called.
 */
#include "PlatformGui/Browser/WebBrowser.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace nuvlo::platformgui {

namespace {

bool isWebPage(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

}  // namespace

bool openInBrowser(const QUrl& url) { return isWebPage(url) && QDesktopServices::openUrl(url); }

bool openInBrowserWatched(const QUrl& url, std::function<void()> failed) {
    if (!isWebPage(url)) return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return QDesktopServices::openUrl(url);
    auto* process = new QProcess;
    process->setProgram(opener);
    // The address as one encoded argument: no shell, nothing in it is read as an option.
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    auto report = std::make_shared<std::function<void()>>(std::move(failed));
    QObject::connect(process, &QProcess::finished, process, [process, report](int code, QProcess::ExitStatus status) {
        if ((status != QProcess::NormalExit || code != 0) && *report) (*report)();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
        // A crash also emits finished, which reports it; only a failed start does not, so handling
        // other errors here would report twice.
        if (error != QProcess::FailedToStart) return;
        if (*report) (*report)();
        process->deleteLater();
    });
    process->start();
    return true;
}

}  // namespace nuvlo::platformgui
