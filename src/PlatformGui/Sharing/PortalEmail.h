#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>

namespace nuvlo::platformgui {

// A message for the user's mail program to open; the user adds the addressees and sends it.
struct EmailDraft {
    QString subject;
    QString body;
    // Local files to attach.
    QStringList attachments;
};

// Hands a draft to the user's mail program through the desktop portal's Email interface, the
// way a sandboxed or Wayland program may. Attachments go as open descriptors of the files, so
// the mail program needs no access to our folders; only regular files are attached. The call
// returns once the desktop says a mail program opened the draft; whether the user sends it is
// theirs.
class PortalEmail {
public:
    static constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";

    // How long the desktop may take to say whether a mail program opened the draft.
    static constexpr std::chrono::milliseconds kResponseTimeout{std::chrono::minutes(2)};

    explicit PortalEmail(QDBusConnection bus = QDBusConnection::sessionBus(), QString portalService = kPortalService,
                         std::chrono::milliseconds responseTimeout = kResponseTimeout);

    // Throws PlatformGuiError: serviceUnavailable when there is no portal (or it has no Email
    // interface), it turns the draft down, no mail program took it or no answer came in time;
    // unsupportedSession when a file to attach cannot be opened or is no regular file (nothing is
    // sent then).
    QCoro::Task<void> compose(EmailDraft draft);

private:
    QDBusConnection bus_;
    QString portalService_;
    std::chrono::milliseconds responseTimeout_;
};

}  // namespace nuvlo::platformgui
