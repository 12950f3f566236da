#include "Nuvlo_Capture/Recognition/LanguagePackageInstaller.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRegularExpression>

#include "NuvloRuntime/Redaction.h"

namespace nuvlo::capture {

LanguagePackageInstaller::LanguagePackageInstaller(QDBusConnection bus, QObject* parent,
                                                   std::chrono::milliseconds answerLimit)
    : QObject(parent), bus_(std::move(bus)), answerLimit_(answerLimit) {}

bool LanguagePackageInstaller::isLanguagePackage(const QString& package) {
    static const QRegularExpression name(QStringLiteral("^tesseract-ocr-[a-z]{2,8}(-[a-z]{2,8})?$"));
    return name.match(package).hasMatch();
}

void LanguagePackageInstaller::install(const QStringList& packages, std::function<void(const QString&)> done) {
    for (const QString& package : packages) {
        if (!isLanguagePackage(package)) {
            done(QStringLiteral("\"%1\" is not a package of recognition languages").arg(package));
            return;
        }
    }
    if (packages.isEmpty()) {
        done({});
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.PackageKit"),
                                                       QStringLiteral("/org/freedesktop/PackageKit"),
                                                       QStringLiteral("org.freedesktop.PackageKit.Modify"),
                                                       QStringLiteral("InstallPackageNames"));
    // No window to attach the service's dialogs to (the request comes from a notification); the
    // user confirms the install in the service's own dialog.
    call << 0u << packages << QStringLiteral("show-confirm-install,show-progress,show-finished");
    // The user may take their time in the service's dialogs, but a service that never answers
    // is given up on (the bus ends the call) and the user told, rather than left waiting.
    const int limit = static_cast<int>(answerLimit_.count());
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, limit), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<> reply = *finished;
        if (reply.isError()) {
            const QDBusError error = reply.error();
            switch (error.type()) {
                case QDBusError::ServiceUnknown:
                    done(QStringLiteral("no software service (PackageKit) runs on this desktop"));
                    return;
                case QDBusError::NoReply:
                case QDBusError::Timeout:
                case QDBusError::TimedOut:
                    done(QStringLiteral("the software service did not answer in time; try again later"));
                    return;
                default: {
                    // The service's words are its own, of any length: a short quote of them.
                    const QString reason = QString::fromStdString(
                        runtime::cutText(error.message().toStdString(), kProblemTextLimit));
                    done(QStringLiteral("the software service did not install them: %1").arg(reason));
                    return;
                }
            }
        }
        done({});
    });
}

}  // namespace nuvlo::capture
