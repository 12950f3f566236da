#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "support/RunTask.h"
#include "PlatformGui/Backends/NullBackend.h"
#include "PlatformGui/Clipboard/ClipboardPasteboard.h"
#include "PlatformGui/Clipboard/QtClipboard.h"
#include "PlatformGui/PlatformGuiError.h"
#include "PlatformGui/PlatformServices.h"

namespace {

using namespace nuvlo::platformgui;

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(PlatformServices, SessionKindFollowsTheQtPlatform) {
    const std::pair<const char*, SessionKind> cases[] = {
        {"xcb", SessionKind::x11},          {"wayland", SessionKind::wayland}, {"wayland-egl", SessionKind::wayland},
        {"offscreen", SessionKind::none},   {"minimal", SessionKind::none},    {"", SessionKind::none},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(sessionKindOf(name), kind) << name;
}

TEST(PlatformServices, WithoutADesktopEveryMissingServiceSaysSo) {
    auto services = loadPlatformServices(SessionKind::none);
    ASSERT_TRUE(services.clipboard && services.screenCapture && services.hotkey && services.tray && services.notifications);
    EXPECT_FALSE(services.tray->isAvailable());
    EXPECT_FALSE(nuvlo::testing::runTask(services.notifications->isAvailable()));

    auto codeOf = [](auto&& call) {
        try {
            call();
        } catch (const PlatformGuiError& error) {
            return std::optional(error.code());
        }
        return std::optional<PlatformGuiError::Code>();
    };
    EXPECT_EQ(codeOf([&] { nuvlo::testing::runTask(services.screenCapture->captureMonitors()); }),
              PlatformGuiError::Code::unsupportedSession);
    EXPECT_EQ(codeOf([&] { services.hotkey->grab({'A', Qt::ControlModifier}); }), PlatformGuiError::Code::unsupportedSession);
    EXPECT_EQ(codeOf([&] { nuvlo::testing::runTask(services.notifications->send({.title = "t"})); }),
              PlatformGuiError::Code::serviceUnavailable);

    auto& clipboard = dynamic_cast<InMemoryClipboard&>(*services.clipboard);
    clipboard.setText("first");
    clipboard.setPNG("png-bytes");
    EXPECT_FALSE(clipboard.text().has_value());
    EXPECT_EQ(clipboard.png(), QByteArray("png-bytes"));
}

TEST(QtClipboard, PNGReplacesTextAndReadsBackPixelExact) {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 255));
    image.setPixelColor(2, 1, QColor(200, 100, 50, 128));
    QtClipboard clipboard;
    clipboard.setText("old text");
    clipboard.setPNG(pngOf(image));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data("image/png"), pngOf(image));
    EXPECT_EQ(QImage::fromData(data->data("image/png"), "PNG").convertToFormat(QImage::Format_ARGB32), image);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST(ClipboardPasteboard, CopiesPlainTextReplacingTheClipboard) {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    ClipboardPasteboard::install();
    orvane::essentials::PasteboardHelper::shared().copy("caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
    orvane::essentials::PasteboardHelper::setShared(nullptr);
}

}  // namespace
