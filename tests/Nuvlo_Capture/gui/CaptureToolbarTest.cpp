// The capture toolbar's symbols on screens of every pixel ratio: drawn for the screen's own
// pixels, so that at a fractional scale they are as sharp as the text beside them instead of a
// picture made for another ratio and resampled.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include "Nuvlo_Capture/Overlay/CaptureToolbar.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"

namespace {

using nuvlo::capture::CaptureToolbar;

// The toolbar drawn on a transparent picture of `ratio` device pixels per point.
QImage drawn(CaptureToolbar& toolbar, qreal ratio) {
    QImage image((QSizeF(toolbar.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    toolbar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Each pixel the average of the 2x2 block of `image` it covers: what a screen of half the ratio
// shows of a perfect drawing, near enough.
QImage halved(const QImage& image) {
    QImage half(image.width() / 2, image.height() / 2, QImage::Format_ARGB32);
    for (int y = 0; y < half.height(); ++y) {
        for (int x = 0; x < half.width(); ++x) {
            int sum[4] = {};
            for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
                const QColor c = image.pixelColor(2 * x + d.x(), 2 * y + d.y());
                sum[0] += c.red(), sum[1] += c.green(), sum[2] += c.blue(), sum[3] += c.alpha();
            }
            half.setPixelColor(x, y, QColor(sum[0] / 4, sum[1] / 4, sum[2] / 4, sum[3] / 4));
        }
    }
    return half;
}

TEST(CaptureToolbar, SymbolsAreDrawnForTheScreensOwnPixels) {
    CaptureToolbar toolbar(nullptr);
    // The capsule's shadow is drawn outside the buttons, by an effect that paints only on screen.
    toolbar.setGraphicsEffect(nullptr);
    toolbar.layout()->activate();
    toolbar.resize(toolbar.sizeHint());
    toolbar.show();
    const QString folder = QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture");
    QDir().mkpath(folder);
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE("ratio " + std::to_string(ratio));
        const QImage shown = drawn(toolbar, ratio).convertToFormat(QImage::Format_ARGB32);
        const QImage ideal = halved(drawn(toolbar, 2 * ratio).convertToFormat(QImage::Format_ARGB32));
        ASSERT_LE(std::abs(shown.width() - ideal.width()), 1);
        shown.save(folder + QStringLiteral("/capture-toolbar-%1.png").arg(ratio));
        // The solid symbols (the close cross, the send sparkles): the largest difference from the
        // ideal. A picture made at one ratio and resampled for another misses by more than 75 at
        // 1.25 and 1.5; drawn for the screen, by a fraction of that. (The copy symbol's dashes
        // fall differently at each resolution, so a finer drawing is no measure for it.)
        const QWidget* symbols[] = {toolbar.closeButton().findChild<QWidget*>(QStringLiteral("symbol")),
                                    toolbar.sendButton().findChild<QWidget*>(QStringLiteral("symbol"))};
        ASSERT_NE(toolbar.copyButton().findChild<QWidget*>(QStringLiteral("symbol")), nullptr);
        for (const QWidget* symbol : symbols) {
            ASSERT_NE(symbol, nullptr);
            const QRect area(symbol->mapTo(&toolbar, QPoint()), symbol->size());
            const QRect pixels((QPointF(area.topLeft()) * ratio).toPoint(), (QSizeF(area.size()) * ratio).toSize());
            int worst = 0;
            for (int y = pixels.top(); y <= pixels.bottom() && y < shown.height(); ++y) {
                for (int x = pixels.left(); x <= pixels.right() && x < shown.width(); ++x) {
                    const QColor a = shown.pixelColor(x, y), b = ideal.pixelColor(x, y);
                    worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                      std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
                }
            }
            EXPECT_LE(worst, 40) << "the symbol at " << area.x() << "," << area.y() << " is resampled";
        }
    }
}

}  // namespace
