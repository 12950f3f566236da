#pragma once

// A desktop portal of our own for the private session bus, on a connection of its own under a
// name of its own: Screenshot and, when asked to offer it, GlobalShortcuts, answering each
// request through the Response signal on the request path the caller predicts. What it answers
// (success with a picture file, a refusal, silence, a signal sent before the call's reply) is
// the test's choice; every call is recorded. It answers from a thread of its own, so a caller
// may also wait for it blocking.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QImage>
#include <QMutex>
#include <QThread>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace nuvlo::platformgui::testing {

struct RecordedShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const RecordedShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, RecordedShortcut& shortcut);

class FakeDesktopPortal final : public QDBusVirtualObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.nuvlo.test.FakePortal";

    // `offerShortcuts` adds the GlobalShortcuts interface.
    FakeDesktopPortal(QString folder, bool offerShortcuts);
    ~FakeDesktopPortal() override;
    bool isRegistered() const { return registered_; }

    // Screenshot's answer: a response code, the picture written to a file of `folder` for
    // response 0, silence when `answer` is nullopt; `answerBeforeReply` sends the Response
    // signal before the method's reply, as a fast portal may.
    std::optional<uint> answer = 0u;
    QImage picture;
    bool answerBeforeReply = false;
    // Whether Screenshot's request path is the predicted one or (as older portals did) another.
    bool predictablePath = true;
    // Screenshot answers only after this long, as when the desktop asks the user first.
    int answerDelayMs = 0;
    // Whether the shortcuts given with a new session are bound at once and listed in the answer,
    // as KDE Plasma 5.27 does.
    bool bindsAtCreation = false;
    // BindShortcuts' answer: its response code, and whether it lists the shortcuts with the key
    // the desktop holds for each (as GNOME 48 does, with 2 even where the key was grabbed).
    uint bindResponse = 0;
    bool bindListsKeys = false;

    // What the portal was asked, copied under its lock.
    struct Record {
        std::vector<QVariantMap> screenshotOptions;
        QString lastPictureFile;
        std::vector<RecordedShortcut> createdWith;
        std::vector<RecordedShortcut> boundWith;
        std::vector<QString> closedSessions;
        std::vector<QString> closedRequests;
        QString lastSession;
    };
    Record record() const {
        QMutexLocker lock(&mutex_);
        return record_;
    }

    // Sends Activated for `session` and `shortcutId`, as the desktop does on a key press.
    void activate(const QString& session, const QString& shortcutId);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QString requestPath(const QDBusMessage& message, const QString& token) const;
    void respond(const QString& path, uint response, const QVariantMap& results);

    mutable QMutex mutex_;
    Record record_;
    QThread thread_;
    QDBusConnection bus_;
    QString folder_;
    bool offerShortcuts_;
    bool registered_ = false;
    int files_ = 0;
};

}  // namespace nuvlo::platformgui::testing

Q_DECLARE_METATYPE(nuvlo::platformgui::testing::RecordedShortcut)
