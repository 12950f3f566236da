/*
 * Plays the desktop portal on the session bus, answering screenshot and global shortcut calls as
 * its settings tell it to and recording what callers sent. Calls to the portal's path and the
 * paths below it arrive in handleMessage, which replies with a request path and delivers the
 * outcome separately, as a Response signal on that path. A mutex is held while a call is handled,
 * and the object lives on its own thread, so delayed answers run there.
 */
#include "FakeDesktopPortal.h"

#include <algorithm>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTimer>
#include <QUrl>

namespace nuvlo::platformgui::testing {

namespace {

const QString kDesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Unpacks an array of (id, properties) structures by hand. The argument is const so that
// beginStructure picks its reading overload; on a non-const QDBusArgument the same call would
// start writing.
std::vector<RecordedShortcut> readShortcuts(const QVariant& value) {
    std::vector<RecordedShortcut> shortcuts;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        RecordedShortcut shortcut;
        argument.beginStructure();
        argument >> shortcut.id >> shortcut.properties;
        argument.endStructure();
        shortcuts.push_back(shortcut);
    }
    argument.endArray();
    return shortcuts;
}

// Turns a unique bus name into a path element: ":1.42" loses its colon and becomes "1_42", since a
// path element may hold neither colon nor dot.
QString senderPart(const QString& uniqueName) {
    QString sender = uniqueName.mid(1);
    return sender.replace(u'.', u'_');
}

}  // namespace

// This operator and the next must handle the same fields in the same order; qDBusRegisterMetaType
// needs both to carry the type.
QDBusArgument& operator<<(QDBusArgument& argument, const RecordedShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RecordedShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// Uses a connection of its own, so the portal has a bus identity separate from the default session
// connection. The connection's name must match the one the destructor disconnects.
FakeDesktopPortal::FakeDesktopPortal(QString folder, bool offerShortcuts)
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"))),
      folder_(std::move(folder)),
      offerShortcuts_(offerShortcuts) {
    // Needed before a list of shortcuts can be sent inside a variant, as the bind results do.
    qDBusRegisterMetaType<RecordedShortcut>();
    qDBusRegisterMetaType<QList<RecordedShortcut>>();
    // SubPath also routes request and session paths to this object. The object goes up before the
    // name, so a caller who sees the name finds something there; registered_ is false when either
    // step fails.
    registered_ = bus_.registerVirtualObject(kDesktopPath, this, QDBusConnection::SubPath) &&
                  bus_.registerService(QString::fromLatin1(kService));
    thread_.start();
    moveToThread(&thread_);
}

// Leaves the bus first, then waits for the thread to finish, so that no timer callback is running
// when the members go. The named connection is dropped last.
FakeDesktopPortal::~FakeDesktopPortal() {
    bus_.unregisterService(QString::fromLatin1(kService));
    bus_.unregisterObject(kDesktopPath, QDBusConnection::UnregisterTree);
    thread_.quit();
    thread_.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
}

QString FakeDesktopPortal::introspect(const QString&) const { return {}; }

// Both parts are known to the caller in advance: sender ":1.42" and token "t" give a path ending
// in request/1_42/t, so it can listen before calling.
QString FakeDesktopPortal::requestPath(const QDBusMessage& message, const QString& token) const {
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + senderPart(message.service()) + u'/' + token;
}

void FakeDesktopPortal::respond(const QString& path, uint response, const QVariantMap& results) {
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    signal << response << results;
    bus_.send(signal);
}

void FakeDesktopPortal::activate(const QString& session, const QString& shortcutId) {
    QDBusMessage signal = QDBusMessage::createSignal(kDesktopPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                     QStringLiteral("Activated"));
    signal << QVariant::fromValue(QDBusObjectPath(session)) << shortcutId << qulonglong(1234) << QVariantMap();
    bus_.send(signal);
}

// Every branch returns true, refusals included, since an answer has then been sent and QtDBus must
// not add its own error.
bool FakeDesktopPortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString interface = message.interface();
    const QString member = message.member();
    const QList<QVariant> arguments = message.arguments();
    QMutexLocker lock(&mutex_);
    auto refuse = [&](const char* name) {
        connection.send(message.createErrorReply(QString::fromLatin1(name), QStringLiteral("not offered by the fake portal")));
        return true;
    };

    // The property name is not looked at: any property of an offered interface reads as 2. The
    // QDBusVariant wrapper is needed because Get replies with a variant.
    if (interface == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
        const QString asked = arguments.value(0).toString();
        if (asked == QLatin1String("org.freedesktop.portal.Screenshot") ||
            (offerShortcuts_ && asked == QLatin1String("org.freedesktop.portal.GlobalShortcuts"))) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(2)))));
            return true;
        }
        return refuse("org.freedesktop.DBus.Error.UnknownInterface");
    }

    if (interface == QLatin1String("org.freedesktop.portal.Request") && member == QLatin1String("Close")) {
        record_.closedRequests.push_back(message.path());
        connection.send(message.createReply());
        return true;
    }

    if (interface == QLatin1String("org.freedesktop.portal.Screenshot") && member == QLatin1String("Screenshot")) {
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(1));
        record_.screenshotOptions.push_back(options);
        // The second form can be learned only from the reply. With files_ at 0 it ends in r0,
        // while the picture saved next is screenshot-1.png.
        const QString path = predictablePath ? requestPath(message, options.value(QStringLiteral("handle_token")).toString())
                                             : QStringLiteral("/org/freedesktop/portal/desktop/request/legacy/r%1").arg(files_);
        QVariantMap results;
        // answer is optional: 0 saves a picture and adds its uri, another number is sent without
        // one, and no value means no Response at all.
        if (answer == 0u) {
            record_.lastPictureFile = folder_ + QStringLiteral("/screenshot-%1.png").arg(++files_);
            picture.save(record_.lastPictureFile, "PNG");
            results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(record_.lastPictureFile).toString());
        }
        if (answer && answerBeforeReply) respond(path, *answer, results);
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        if (answer && !answerBeforeReply) {
            // A caller that could not predict the path listens only once the reply is in.
            if (answerDelayMs > 0) {
                // The answer is copied now, so changing the setting later does not affect it. The
                // callback takes the mutex itself, as the lock held here is gone by then.
                QTimer::singleShot(answerDelayMs, this, [this, path, response = *answer, results] {
                    QMutexLocker later(&mutex_);
                    // A closed request gets no answer.
                    if (std::find(record_.closedRequests.begin(), record_.closedRequests.end(), path) == record_.closedRequests.end()) {
                        respond(path, response, results);
                    }
                });
            } else if (predictablePath) {
                respond(path, *answer, results);
            } else {
                // The wait gives the caller time to subscribe; respond touches no recorded state,
                // so no lock is taken.
                QTimer::singleShot(200, this, [this, path, response = *answer, results] { respond(path, response, results); });
            }
        }
        return true;
    }

    if (offerShortcuts_ && interface == QLatin1String("org.freedesktop.portal.GlobalShortcuts")) {
        if (member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(0));
            record_.createdWith = readShortcuts(options.value(QStringLiteral("shortcuts")));
            record_.lastSession = QStringLiteral("/org/freedesktop/portal/desktop/session/") + senderPart(message.service()) + u'/' +
                          options.value(QStringLiteral("session_handle_token")).toString();
            const QString path = requestPath(message, options.value(QStringLiteral("handle_token")).toString());
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
            QVariantMap results{{QStringLiteral("session_handle"), record_.lastSession}};
            // As KDE Plasma 5.27 answers: the shortcuts given with the session, bound at once.
            if (bindsAtCreation) results.insert(QStringLiteral("shortcuts"), options.value(QStringLiteral("shortcuts")));
            respond(path, 0, results);
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            record_.boundWith = readShortcuts(arguments.value(1));
            const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(3));
            const QString path = requestPath(message, options.value(QStringLiteral("handle_token")).toString());
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
            QVariantMap results;
            // Reports each shortcut's trigger as text built from the preferred one: "CTRL+K" comes
            // back as "Press CTRL+K". Without this setting the results stay empty.
            if (bindListsKeys) {
                QList<RecordedShortcut> listed;
                for (const RecordedShortcut& shortcut : record_.boundWith) {
                    const QString key = shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
                    listed.append({shortcut.id, {{QStringLiteral("trigger_description"), QStringLiteral("Press ") + key}}});
                }
                results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(listed));
            }
            respond(path, bindResponse, results);
            return true;
        }
    }

    if (interface == QLatin1String("org.freedesktop.portal.Session") && member == QLatin1String("Close")) {
        record_.closedSessions.push_back(message.path());
        connection.send(message.createReply());
        return true;
    }
    // Calls to GlobalShortcuts also end here when shortcuts are not offered.
    return refuse("org.freedesktop.DBus.Error.UnknownMethod");
}

}  // namespace nuvlo::platformgui::testing
