#include "PlatformGui/Sharing/PortalEmail.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "PlatformGui/Backends/WaylandPortalRequest.h"
#include "PlatformGui/PlatformGuiError.h"

namespace nuvlo::platformgui {

namespace {

// Descriptors that close with the last copy of the list.
struct OpenedFiles {
    std::vector<int> descriptors;
    OpenedFiles() = default;
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;
    ~OpenedFiles() {
        for (const int descriptor : descriptors) ::close(descriptor);
    }
};

using OpenOutcome = std::variant<std::shared_ptr<OpenedFiles>, std::string>;

// Runs on a worker thread: a file on a slow or hung mount must not freeze the window. Each file
// is opened without waiting on a writer (a FIFO would block forever) and passed on only when the
// opened file is a regular one, so a device like /dev/zero is never handed to the mail program.
OpenOutcome openAttachments(const QStringList& paths) {
    auto opened = std::make_shared<OpenedFiles>();
    for (const QString& path : paths) {
        const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) return "The file to attach could not be opened: " + path.toStdString();
        opened->descriptors.push_back(descriptor);
        struct stat status {};
        if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            return "Only regular files can be attached: " + path.toStdString();
        }
        // The mail program reads it as an ordinary file.
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    }
    return opened;
}

}  // namespace

PortalEmail::PortalEmail(QDBusConnection bus, QString portalService, std::chrono::milliseconds responseTimeout)
    : bus_(std::move(bus)), portalService_(std::move(portalService)), responseTimeout_(responseTimeout) {}

QCoro::Task<void> PortalEmail::compose(EmailDraft draft) {
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
    QFuture<OpenOutcome> opening = QtConcurrent::run([paths = draft.attachments] { return openAttachments(paths); });
    OpenOutcome outcome = co_await opening;
    if (const auto* failure = std::get_if<std::string>(&outcome)) {
        throw PlatformGuiError(PlatformGuiError::Code::unsupportedSession, *failure);
    }
    // The descriptors are duplicated into the message; ours close once it is sent.
    const std::shared_ptr<OpenedFiles> files = std::get<std::shared_ptr<OpenedFiles>>(std::move(outcome));
    QList<QDBusUnixFileDescriptor> descriptors;
    for (const int descriptor : files->descriptors) descriptors.append(QDBusUnixFileDescriptor(descriptor));

    // Listening for the answer before the call, so a quick one is not missed.
    WaylandPortalRequest request(bus_);
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), request.token());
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
    request.follow(reply.arguments().value(0).value<QDBusObjectPath>().path());
    // The call only says the portal took the request; whether a mail program opened the draft
    // comes later, in the request's answer (no mail program set up ends it with 2).
    const std::optional<PortalResponse> answer = co_await request.response(responseTimeout_);
    if (!answer) {
        request.close(portalService_);
        throw PlatformGuiError(PlatformGuiError::Code::serviceUnavailable, "The desktop did not say whether a mail program opened the e-mail");
    }
    if (answer->response == 1) {
        throw PlatformGuiError(PlatformGuiError::Code::serviceUnavailable, "The e-mail was cancelled");
    }
    if (answer->response != 0) {
        throw PlatformGuiError(PlatformGuiError::Code::serviceUnavailable,
                               "No mail program could open the e-mail (the desktop answered " + std::to_string(answer->response) +
                                   "). Set up a mail program in the desktop's settings for default applications");
    }
}

}  // namespace nuvlo::platformgui
