// A card's background is drawn from a cached tile stretched along its edges; it must look
// exactly like the shadow and the rounded background drawn directly, at every size (the small
// ones are drawn directly) and in both palettes. The suite also runs on a screen scaled by two.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScreen>

#include <algorithm>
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

}  // namespace
