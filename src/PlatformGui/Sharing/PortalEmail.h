#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <QCoroTask>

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
// the mail program needs no access to our folders. The call returns once the portal took the
// draft; whether the user sends it is theirs.
class PortalEmail {
public:
    static constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";

    explicit PortalEmail(QDBusConnection bus = QDBusConnection::sessionBus(), QString portalService = kPortalService);

    // Throws PlatformGuiError: serviceUnavailable when there is no portal (or it has no Email
    // interface) or it turns the draft down; unsupportedSession when a file to attach cannot be
    // opened (nothing is sent then).
    QCoro::Task<void> compose(EmailDraft draft);

private:
    QDBusConnection bus_;
    QString portalService_;
};

}  // namespace nuvlo::platformgui
