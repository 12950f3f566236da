#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace nuvlo::platformgui {

// What a desktop portal's request ended with: `response` 0 is success, 1 the user cancelled
// (or declined a permission dialog), 2 the desktop ended it some other way.
struct PortalResponse {
    uint response = 2;
    QVariantMap results;
};

// One request to a desktop portal. The portal answers through a Response signal on a request
// object whose path we can predict from our bus name and a token of our own; listening there
// BEFORE making the call means a fast portal's answer cannot slip by between the call's reply and
// the subscription. When an older portal hands back a different path, `follow` moves there.
class WaylandPortalRequest final : public QObject {
    Q_OBJECT
public:
    explicit WaylandPortalRequest(QDBusConnection bus);
    ~WaylandPortalRequest() override;

    // The token to pass as the call's "handle_token" option.
    const QString& token() const noexcept { return token_; }
    const QString& path() const noexcept { return path_; }
    // Listens on the path the portal returned instead, when it differs from the predicted one.
    void follow(const QString& returnedPath);
    // The answer; nullopt when none came within `timeout`.
    QCoro::Task<std::optional<PortalResponse>> response(std::chrono::milliseconds timeout);
    // Whether the answer has come.
    bool isAnswered() const noexcept { return answer_.has_value(); }
    // Ends a request that is no longer awaited, so the desktop takes down any dialog it shows
    // for it; the portal (`service`, the one called) then sends no answer.
    void close(const QString& service);

    // "/org/freedesktop/portal/desktop/request/<sender>/<token>" with the sender's unique name
    // stripped of its ':' and its dots turned into underscores.
    static QString predictedPath(const QString& uniqueName, const QString& token);
    // A fresh token, unique in this process.
    static QString newToken(const char* prefix);
    // The answer to a method call, awaited without blocking the event loop.
    static QCoro::Task<QDBusMessage> call(const QDBusConnection& bus, const QDBusMessage& message);
    // Whether a call's error says the portal (or this interface of it) is not there at all.
    static bool isMissingPortal(const QString& errorName);

signals:
    void answered();

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    void listen(const QString& path);
    void stopListening();

    QDBusConnection bus_;
    QString token_;
    QString path_;
    std::optional<PortalResponse> answer_;
};

}  // namespace nuvlo::platformgui
