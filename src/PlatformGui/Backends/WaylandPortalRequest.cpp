#include "PlatformGui/Backends/WaylandPortalRequest.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDBusPendingCallWatcher>

#include <atomic>

namespace nuvlo::platformgui {

namespace {
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kResponse = QStringLiteral("Response");
}  // namespace

WaylandPortalRequest::WaylandPortalRequest(QDBusConnection bus) : bus_(std::move(bus)), token_(newToken("nuvlo")) {
    listen(predictedPath(bus_.baseService(), token_));
}

WaylandPortalRequest::~WaylandPortalRequest() { stopListening(); }

QString WaylandPortalRequest::predictedPath(const QString& uniqueName, const QString& token) {
    QString sender = uniqueName;
    if (sender.startsWith(u':')) sender.remove(0, 1);
    sender.replace(u'.', u'_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + u'/' + token;
}

QString WaylandPortalRequest::newToken(const char* prefix) {
    static std::atomic<unsigned> counter{0};
    return QString::fromLatin1(prefix) + QString::number(QCoreApplication::applicationPid()) + u'_' + QString::number(++counter);
}

QCoro::Task<QDBusMessage> WaylandPortalRequest::call(const QDBusConnection& bus, const QDBusMessage& message) {
    QDBusPendingCallWatcher watcher(bus.asyncCall(message));
    if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_return watcher.reply();
}

bool WaylandPortalRequest::isMissingPortal(const QString& errorName) {
    static const QStringList missing{QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                     QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                     QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                     QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                     QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                     QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")};
    return missing.contains(errorName);
}

void WaylandPortalRequest::listen(const QString& path) {
    path_ = path;
    // The sender is left open: the portal's frontend answers from its own unique name, which
    // differs from the well-known name we call.
    bus_.connect(QString(), path_, kRequestInterface, kResponse, this, SLOT(onResponse(uint, QVariantMap)));
}

void WaylandPortalRequest::stopListening() {
    if (!path_.isEmpty()) bus_.disconnect(QString(), path_, kRequestInterface, kResponse, this, SLOT(onResponse(uint, QVariantMap)));
}

void WaylandPortalRequest::follow(const QString& returnedPath) {
    if (returnedPath.isEmpty() || returnedPath == path_) return;
    stopListening();
    listen(returnedPath);
}

void WaylandPortalRequest::onResponse(uint response, const QVariantMap& results) {
    if (answer_) return;
    answer_ = PortalResponse{response, results};
    // Queued: the waiting capture resumes from the event loop, not inside this slot, since it
    // may end (and delete this request) right away.
    QMetaObject::invokeMethod(this, &WaylandPortalRequest::answered, Qt::QueuedConnection);
}

void WaylandPortalRequest::close(const QString& service) {
    if (answer_ || path_.isEmpty()) return;
    stopListening();
    bus_.call(QDBusMessage::createMethodCall(service, path_, kRequestInterface, QStringLiteral("Close")), QDBus::NoBlock);
    path_.clear();
}

QCoro::Task<std::optional<PortalResponse>> WaylandPortalRequest::response(std::chrono::milliseconds timeout) {
    if (!answer_) {
        auto waiting = qCoro(this, &WaylandPortalRequest::answered, timeout);
        co_await std::move(waiting);
    }
    // A copy: the answer stays with the request for whoever asks next (a member handed to
    // co_return as it is would be moved out).
    co_return std::optional<PortalResponse>(answer_);
}

}  // namespace nuvlo::platformgui
