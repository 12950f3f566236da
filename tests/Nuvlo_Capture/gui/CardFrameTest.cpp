// A card's background is drawn from a cached tile stretched along its edges; it must look
// exactly like the shadow and the rounded background drawn directly, at every size (the small
// ones are drawn directly) and in both palettes. The suite also runs on a screen scaled by two.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Nuvlo_Capture/AISession/CardFrame.h"

namespace {

using nuvlo::capture::CardFrame;

QImage blankImage(QSize size, qreal ratio) {
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

QImage drawnDirectly(QSize size, qreal ratio, bool dark, const QColor& base) {
    QImage image = blankImage(size, ratio);
    QPainter painter(&image);
    CardFrame::paintBackground(painter, QRectF(QPointF(0, 0), QSizeF(size)), dark, base);
    return image;
}

QImage drawnByTheFrame(QSize size, qreal ratio, bool dark, const QColor& base) {
    QImage image = blankImage(size, ratio);
    CardFrame frame(new QWidget, QMargins(), true, false);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(246, 246, 246));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    frame.setPalette(palette);
    frame.resize(size);
    EXPECT_EQ(frame.size(), size);
    frame.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The largest difference of one channel between the two images.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(left[x]) - qRed(right[x])), std::abs(qGreen(left[x]) - qGreen(right[x])),
                                std::abs(qBlue(left[x]) - qBlue(right[x])), std::abs(qAlpha(left[x]) - qAlpha(right[x]))});
        }
    }
    return largest;
}

TEST(CardFrame, TiledBackgroundLooksLikeTheDirectDrawing) {
    struct Case {
        QSize size;
        bool dark;
        QColor base;
    };
    const Case cases[] = {
        {{420, 160}, false, QColor(255, 255, 255)},
        {{420, 160}, true, QColor(44, 44, 46)},
        {{34, 33}, false, QColor(255, 255, 255)},   // just the tile's corners and middle
        {{20, 16}, false, QColor(255, 255, 255)},   // smaller than the tile: drawn directly
        {{300, 900}, false, QColor(250, 250, 250)},  // taller than wide
        {{211, 97}, true, QColor(44, 44, 46, 200)},  // translucent: drawn directly
    };
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    if (const char* expected = std::getenv("NUVLO_EXPECT_SCALE")) {
        ASSERT_EQ(ratio, std::atof(expected));
    }
    for (const Case& c : cases) {
        const QImage expected = drawnDirectly(c.size, ratio, c.dark, c.base);
        const QImage actual = drawnByTheFrame(c.size, ratio, c.dark, c.base);
        ASSERT_EQ(actual.size(), expected.size());
        EXPECT_LE(largestDifference(actual, expected), 1)
            << c.size.width() << "x" << c.size.height() << " at scale " << ratio << (c.dark ? " dark" : " light");
    }
}

// An image cut to the card's rounded corners: antialiased along the curve over the colour around
// the card, never the card's own lighter background in a fringe at each corner.
TEST(CardFrame, AClippedImageHasNoLightFringeAtItsCorners) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QColor window = dark ? QColor(30, 30, 30) : QColor(236, 236, 236);
        QWidget host;
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::Base, dark ? QColor(44, 44, 46) : Qt::white);
        host.setPalette(palette);
        host.setAutoFillBackground(true);
        auto* image = new QWidget;
        image->setAutoFillBackground(true);
        QPalette red = image->palette();
        red.setColor(QPalette::Window, QColor(220, 0, 0));
        image->setPalette(red);
        auto* frame = new CardFrame(image, QMargins(), true, true, &host);
        host.resize(200, 160);
        frame->setGeometry(host.rect());
        host.show();
        QImage shot = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = shot.devicePixelRatio();
        QDir().mkpath(QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture"));
        shot.save(QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture/card-image-corners-%1-x%2.png").arg(dark ? "dark" : "light").arg(ratio));
        // Every pixel of the four corner squares lies between the window colour and the image's
        // red: its green channel (0 in the image) never above the window's.
        const QRect content = QRect(image->mapTo(&host, QPoint(0, 0)), image->size());
        const int side = int(std::ceil(CardFrame::kCornerRadius * ratio)) + 1;
        const QRect device(QPoint(int(content.left() * ratio), int(content.top() * ratio)), content.size() * ratio);
        int lighter = 0, blended = 0;
        for (const QPoint corner : {device.topLeft(), QPoint(device.right() - side + 1, device.top()),
                                    QPoint(device.left(), device.bottom() - side + 1), QPoint(device.right() - side + 1, device.bottom() - side + 1)}) {
            for (int y = corner.y(); y < corner.y() + side; ++y) {
                for (int x = corner.x(); x < corner.x() + side; ++x) {
                    const int green = qGreen(shot.pixel(x, y));
                    if (green > window.green() + 2) ++lighter;
                    if (green > 8 && green < window.green() - 8) ++blended;
                }
            }
        }
        EXPECT_EQ(lighter, 0) << "light fringe pixels at the corners";
        EXPECT_GT(blended, 8) << "the curve is not antialiased";
        // The very corner is the window's colour, the middle the image's.
        EXPECT_EQ(QColor(shot.pixel(device.topLeft())).rgb(), window.rgb());
        EXPECT_EQ(QColor(shot.pixel(device.center())).rgb(), QColor(220, 0, 0).rgb());
    }
}

}  // namespace
