#include "PlatformGui/Sharing/PortalEmail.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QVariantMap>

#include <memory>
#include <vector>

#include "PlatformGui/Backends/WaylandPortalRequest.h"
#include "PlatformGui/PlatformGuiError.h"

namespace nuvlo::platformgui {

PortalEmail::PortalEmail(QDBusConnection bus, QString portalService) : bus_(std::move(bus)), portalService_(std::move(portalService)) {}

QCoro::Task<void> PortalEmail::compose(EmailDraft draft) {
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
    // The descriptors are duplicated into the message; the files may close once it is sent.
    std::vector<std::unique_ptr<QFile>> files;
    QList<QDBusUnixFileDescriptor> descriptors;
    for (const QString& path : draft.attachments) {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly)) {
            throw PlatformGuiError(PlatformGuiError::Code::unsupportedSession,
                                   "The file to attach could not be opened: " + file->errorString().toStdString());
        }
        descriptors.append(QDBusUnixFileDescriptor(file->handle()));
        files.push_back(std::move(file));
    }
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), WaylandPortalRequest::newToken("nuvlo_email"));
    if (!draft.subject.isEmpty()) options.insert(QStringLiteral("subject"), draft.subject);
    if (!draft.body.isEmpty()) options.insert(QStringLiteral("body"), draft.body);
    if (!descriptors.isEmpty()) options.insert(QStringLiteral("attachment_fds"), QVariant::fromValue(descriptors));

    QDBusMessage call = QDBusMessage::createMethodCall(portalService_, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.Email"), QStringLiteral("ComposeEmail"));
    call << QString() << options;
    const QDBusMessage reply = co_await WaylandPortalRequest::call(bus_, call);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        throw PlatformGuiError(PlatformGuiError::Code::serviceUnavailable,
                               "The desktop portal did not take the e-mail: " + reply.errorName().toStdString());
    }
}

}  // namespace nuvlo::platformgui
