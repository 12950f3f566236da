#include "PlatformGui/Backends/WaylandScreenCapture.h"

#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>
#include <qpa/qplatformnativeinterface.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "NuvloRuntime/Logging.h"
#include "PlatformGui/Backends/KWinScreenShot.h"
#include "PlatformGui/Backends/WaylandPortalRequest.h"
#include "PlatformGui/Backends/WaylandScreencopy.h"
#include "PlatformGui/PlatformGuiError.h"

namespace nuvlo::platformgui {

namespace {

[[noreturn]] void fail(PlatformGuiError::Code code, const QString& message) { throw PlatformGuiError(code, message.toStdString()); }

QString sizeText(QSize size) { return QString::number(size.width()) + u'x' + QString::number(size.height()); }

// Reads the portal's file and removes it whatever the outcome: the picture of the whole desktop
// must not stay behind in a shared folder.
QImage takePortalFile(const QString& uri) {
    const QUrl url(uri);
    if (uri.isEmpty() || !url.isLocalFile()) fail(PlatformGuiError::Code::captureFailed, "The screenshot portal answered without a file (\"" + uri + "\")");
    const QString path = url.toLocalFile();
    QImage image(path);
    if (QFile file(path); file.exists() && !file.remove()) {
        runtime::logger("PlatformGui")->warn("The screenshot file {} could not be removed: {}", path.toStdString(), file.errorString().toStdString());
    }
    if (image.isNull()) fail(PlatformGuiError::Code::captureFailed, "The screenshot portal's file " + path + " could not be read as a picture");
    return image;
}

// Says `over` when the capture stops waiting, however it ends, after anything was said.
class PromptClosing {
public:
    explicit PromptClosing(std::function<void()> over) : over_(std::move(over)) {}
    ~PromptClosing() {
        if (said_) over_();
    }
    PromptClosing(const PromptClosing&) = delete;
    PromptClosing& operator=(const PromptClosing&) = delete;
    void said() noexcept { said_ = true; }
    bool wasSaid() const noexcept { return said_; }
    void end() {
        if (std::exchange(said_, false)) over_();
    }

private:
    std::function<void()> over_;
    bool said_ = false;
};

}  // namespace

namespace {

// The scale the compositor rendered the picture at. Measured, the picture's size over the
// layout's is a hair off the scale (sway at 1.5 lays 1280 pixels out as 853 points), and that
// hair, multiplied across a monitor, would move a selection's far edge by a pixel. Compositors
// scale in 120ths (what Wayland's fractional scale speaks), so the measure is taken as the
// nearest 120th when that explains the picture's size to within the pixel each output's edge
// may round by; otherwise as measured.
double pictureScale(QSize picture, const QRect& box, std::size_t outputCount) {
    const double measured = double(picture.width()) / box.width();
    const double stepped = std::round(measured * 120) / 120;
    const double slack = double(std::max<std::size_t>(outputCount, 2));
    const bool explains = std::abs(stepped * box.width() - picture.width()) <= slack &&
                          std::abs(stepped * box.height() - picture.height()) <= slack;
    return explains && stepped > 0 ? stepped : measured;
}

}  // namespace

std::vector<MonitorImage> splitDesktopImage(const QImage& desktop, const std::vector<WaylandOutput>& outputs) {
    if (outputs.empty()) fail(PlatformGuiError::Code::captureFailed, "The compositor reports no outputs");
    if (desktop.isNull()) fail(PlatformGuiError::Code::captureFailed, "The desktop picture is empty");
    QRect box;
    for (const WaylandOutput& output : outputs) {
        if (output.logical.isEmpty()) fail(PlatformGuiError::Code::captureFailed, "Output " + output.name + " has no area");
        box |= output.logical;
    }
    const double densityX = double(desktop.width()) / box.width();
    const double densityY = double(desktop.height()) / box.height();
    // One uniform density only: a picture of another layout (an output added or moved since the
    // screens were read) would put every cut in the wrong place.
    if (std::abs(densityX - densityY) * std::min(box.width(), box.height()) > 1.0) {
        fail(PlatformGuiError::Code::captureFailed, "The desktop picture (" + sizeText(desktop.size()) +
                                                         ") does not match the outputs' layout (" + sizeText(box.size()) + ")");
    }
    const double scale = pictureScale(desktop.size(), box, outputs.size());
    // Where a boundary between outputs falls in the picture; the layout's own edges are the
    // picture's, which the compositor may have rounded either way.
    const auto cutX = [&](int x) {
        if (x <= box.left()) return 0;
        if (x >= box.left() + box.width()) return desktop.width();
        return std::min(int(std::lround((x - box.left()) * scale)), desktop.width());
    };
    const auto cutY = [&](int y) {
        if (y <= box.top()) return 0;
        if (y >= box.top() + box.height()) return desktop.height();
        return std::min(int(std::lround((y - box.top()) * scale)), desktop.height());
    };
    std::vector<MonitorImage> images;
    images.reserve(outputs.size());
    for (const WaylandOutput& output : outputs) {
        const QRect& r = output.logical;
        const QRect cut(QPoint(cutX(r.left()), cutY(r.top())), QPoint(cutX(r.left() + r.width()) - 1, cutY(r.top() + r.height()) - 1));
        // The picture's own pixels at the picture's density, whatever the output's scale: an
        // output of lower scale than the picture's keeps the pixels the compositor rendered for
        // it, and Qt's ratio (2 on a fractional output with Qt 6.4) plays no part.
        images.push_back({output.screen, output.name, r, scale, desktop.copy(cut).convertToFormat(QImage::Format_RGB32)});
    }
    return images;
}

std::vector<MonitorImage> ownOutputImages(std::vector<QImage> images, const std::vector<WaylandOutput>& outputs) {
    if (images.size() != outputs.size()) fail(PlatformGuiError::Code::captureFailed, "The compositor copied another number of outputs than asked");
    std::vector<MonitorImage> monitors;
    monitors.reserve(outputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const WaylandOutput& output = outputs[i];
        QImage& image = images[i];
        if (output.logical.isEmpty() || image.isNull()) fail(PlatformGuiError::Code::captureFailed, "Output " + output.name + " has no area");
        const double density = double(image.width()) / output.logical.width();
        // Sizes in points are rounded by the compositor: the height may miss by a pixel or so.
        if (std::abs(output.logical.height() * density - image.height()) > density + 1) {
            fail(PlatformGuiError::Code::captureFailed, "The picture of output " + output.name + " (" + sizeText(image.size()) +
                                                             ") does not have its shape (" + sizeText(output.logical.size()) + " points)");
        }
        monitors.push_back({output.screen, output.name, output.logical, density, std::move(image).convertToFormat(QImage::Format_RGB32)});
    }
    return monitors;
}

WaylandScreenCapture::OutputPixels WaylandScreenCapture::outputPixelsFor(const QString& desktop) {
    const QStringList names = desktop.split(u':');
    if (names.contains(QLatin1String("KDE"))) return OutputPixels::kwinScreenshot;
    if (names.contains(QLatin1String("GNOME"), Qt::CaseInsensitive)) return OutputPixels::portal;
    // Any other desktop: wlroots' protocol where the compositor offers it, else the portal.
    return OutputPixels::wlrScreencopy;
}

QCoro::Task<std::optional<std::vector<MonitorImage>>> WaylandScreenCapture::ownPixels(const std::vector<WaylandOutput>& outputs) {
    const auto log = runtime::logger("PlatformGui");
    if (outputPixels_ == OutputPixels::wlrScreencopy) {
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        auto* display = native && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
                            ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                            : nullptr;
        if (!display) co_return std::nullopt;
        std::vector<wl_output*> objects;
        std::vector<QString> names;
        for (const WaylandOutput& output : outputs) {
            if (!output.screen) co_return std::nullopt;
            objects.push_back(static_cast<wl_output*>(native->nativeResourceForScreen("output", output.screen)));
            names.push_back(output.name);
        }
        // It waits for the compositor's next frame of each output (a frame's time, the
        // compositor drawing on its own): Qt's Wayland objects stay on the thread they belong to.
        WaylandScreencopy::Outcome copied = WaylandScreencopy::copy(display, objects, names);
        if (!copied.offered) co_return std::nullopt;
        if (!copied.error.isEmpty()) fail(PlatformGuiError::Code::captureFailed, "The compositor's screen copy failed: " + copied.error);
        co_return ownOutputImages(std::move(copied.images), outputs);
    }
    if (outputPixels_ == OutputPixels::kwinScreenshot) {
        QStringList names;
        for (const WaylandOutput& output : outputs) names << output.name;
        KWinScreenShot kwin(bus_, compositorService_.isEmpty() ? QString::fromLatin1(kKWinScreenshotService) : compositorService_);
        KWinScreenShot::Outcome taken = co_await kwin.captureScreens(names);
        if (!taken.offered) {
            // No desktop entry asks for it (a program run from its build folder), or KWin draws
            // without OpenGL: the portal's picture, or the portal's own message.
            log->info("KWin's screenshots per screen are not open to this program ({}); the portal's picture is used",
                      taken.error.toStdString());
            co_return std::nullopt;
        }
        if (!taken.error.isEmpty()) fail(PlatformGuiError::Code::captureFailed, taken.error);
        co_return ownOutputImages(std::move(taken.images), outputs);
    }
    co_return std::nullopt;
}

WaylandScreenCapture::WaylandScreenCapture(QDBusConnection bus, QString portalService, OutputSource outputs)
    : bus_(std::move(bus)), portalService_(std::move(portalService)), outputs_(std::move(outputs)) {}

std::vector<WaylandOutput> WaylandScreenCapture::applicationOutputs() {
    std::vector<WaylandOutput> outputs;
    for (QScreen* screen : QGuiApplication::screens()) outputs.push_back({screen, screen->name(), screen->geometry(), screen->devicePixelRatio()});
    return outputs;
}

QCoro::Task<bool> WaylandScreenCapture::desktopWillAsk() {
    // Screenshots of programs outside a sandbox (app id "") are kept under one id.
    QDBusMessage lookup = QDBusMessage::createMethodCall(permissionStore_, QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
                                                         QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("Lookup"));
    lookup << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    const QDBusMessage reply = co_await WaylandPortalRequest::call(bus_, lookup);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // No entry yet (NotFound) or no store: the portal will ask. Either way the capture goes
        // on; only the explanation depends on it.
        runtime::logger("PlatformGui")->info("No kept screenshot permission ({}: {})", reply.errorName().toStdString(), reply.errorMessage().toStdString());
        co_return true;
    }
    // A kept answer either way means no dialog: a kept refusal ends the capture at once.
    const auto permissions = qdbus_cast<QMap<QString, QStringList>>(reply.arguments().value(0));
    co_return permissions.value(QString()).isEmpty();
}

QCoro::Task<bool> WaylandScreenCapture::runs(const QString& service) {
    QDBusMessage question = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    question << service;
    const QDBusMessage reply = co_await WaylandPortalRequest::call(bus_, question);
    co_return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

QCoro::Task<std::vector<MonitorImage>> WaylandScreenCapture::captureMonitors() {
    const std::vector<WaylandOutput> outputs = outputs_ ? outputs_() : applicationOutputs();
    if (outputs.empty()) fail(PlatformGuiError::Code::captureFailed, "The compositor reports no outputs");
    if (!bus_.isConnected()) fail(PlatformGuiError::Code::serviceUnavailable, "No session bus: the screenshot portal cannot be reached");

    if (std::optional<std::vector<MonitorImage>> own = co_await ownPixels(outputs)) co_return std::move(*own);

    // Said when the desktop is known to ask (or seems to): `over` once it answers or the capture
    // ends, so what explains the dialog goes with it.
    PromptClosing prompt([this] { permissionPrompt(PermissionPrompt::over); });
    if (!permissionStore_.isEmpty() && co_await desktopWillAsk()) {
        permissionPrompt(PermissionPrompt::coming);
        prompt.said();
    }

    WaylandPortalRequest request(bus_);
    QDBusMessage call = QDBusMessage::createMethodCall(portalService_, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"));
    const QVariantMap options{{QStringLiteral("handle_token"), request.token()},
                              {QStringLiteral("interactive"), false},
                              {QStringLiteral("modal"), false}};
    call << QString() << options;
    const QDBusMessage reply = co_await WaylandPortalRequest::call(bus_, call);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const auto code = WaylandPortalRequest::isMissingPortal(reply.errorName()) ? PlatformGuiError::Code::serviceUnavailable : PlatformGuiError::Code::captureRefused;
        fail(code, "The desktop's screenshot portal is not available: " + reply.errorName() + ": " + reply.errorMessage());
    }
    request.follow(reply.arguments().value(0).value<QDBusObjectPath>().path());

    // A picture comes within a moment. Longer, and the desktop is most likely asking the user
    // whether programs may take screenshots (once; the answer is kept): the user hears why.
    const auto firstWait = std::min(promptDelay_, responseTimeout_);
    std::optional<PortalResponse> answer = co_await request.response(firstWait);
    if (!answer && firstWait < responseTimeout_) {
        if (!prompt.wasSaid()) {
            permissionPrompt(PermissionPrompt::likely);
            prompt.said();
        }
        answer = co_await request.response(responseTimeout_ - firstWait);
    }
    prompt.end();
    if (!answer) {
        // The dialog must not stay up for a capture that has ended. (GNOME 43's portal keeps
        // its own dialog up all the same; an answer given there later is kept for the next
        // capture.)
        request.close(portalService_);
        fail(PlatformGuiError::Code::captureRefused,
             "The desktop did not allow the screenshot within " + QString::number(responseTimeout_.count() / 1000) +
                 " s. It asks once whether programs may take screenshots: allow it in its dialog and capture again");
    }
    if (answer->response != 0 && !compositorService_.isEmpty() && !co_await runs(compositorService_)) {
        fail(PlatformGuiError::Code::serviceUnavailable,
             "The desktop cannot take screenshots: its compositor offers no screenshot service (" + compositorService_ +
                 "). KWin offers it only while it draws with OpenGL, which needs a graphics device");
    }
    if (answer->response != 0) {
        // 1: the user declined the dialog; 2: the desktop refused for its own reasons, which
        // includes a refusal it kept from an earlier dialog.
        fail(PlatformGuiError::Code::captureRefused,
             "The desktop did not allow the screenshot (response " + QString::number(answer->response) +
                 "). If its permission dialog was declined, the desktop keeps that answer: allow screenshots for programs in its "
                 "privacy settings");
    }
    const QImage desktop = takePortalFile(answer->results.value(QStringLiteral("uri")).toString());
    co_return splitDesktopImage(desktop, outputs);
}

}  // namespace nuvlo::platformgui
