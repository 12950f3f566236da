// The tray icon at the sizes panels draw it (16, 22, 24, 32 pixels): the corner brackets of a
// capture frame, open in the middle of each side, around a spark in the middle; loading, the
// frame alone. A contact sheet on a light and a dark panel is written for the eye.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "Nuvlo_Capture/Shell/TrayMark.h"

namespace {

using nuvlo::capture::TrayMark;

bool inked(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) >= 160; }
bool clear(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) <= 20; }

TEST(TrayMark, AFrameOfCornersAroundASparkAtEveryPanelSize) {
    for (const int size : {16, 22, 24, 32}) {
        SCOPED_TRACE(size);
        const QImage mark = TrayMark::image(size, false);
        ASSERT_EQ(mark.size(), QSize(size, size));
        const int edge = 1;  // inside the first stroke
        const int last = size - 2;
        // The four corners are drawn, with their arms along both sides.
        for (const QPoint corner : {QPoint(edge, edge), QPoint(last, edge), QPoint(edge, last), QPoint(last, last)}) {
            EXPECT_TRUE(inked(mark, corner.x(), corner.y())) << "corner " << corner.x() << "," << corner.y();
        }
        EXPECT_TRUE(inked(mark, size / 4, edge)) << "the top-left bracket's arm";
        // The middle of each side is open: a frame of corners, not a square.
        for (const QPoint middle : {QPoint(size / 2, edge), QPoint(size / 2, last), QPoint(edge, size / 2), QPoint(last, size / 2)}) {
            EXPECT_TRUE(clear(mark, middle.x(), middle.y())) << "side middle " << middle.x() << "," << middle.y();
        }
        // The spark: its centre filled, the space between it and a corner bracket clear.
        EXPECT_TRUE(inked(mark, size / 2, size / 2));
        EXPECT_TRUE(clear(mark, size / 4 + 1, size / 4 + 1)) << "between the spark and the corner";
        // Loading: the frame without its spark, fainter.
        const QImage loading = TrayMark::image(size, true);
        EXPECT_TRUE(clear(loading, size / 2, size / 2)) << "the loading mark has its spark";
        EXPECT_LT(qAlpha(loading.pixel(edge, edge)), qAlpha(mark.pixel(edge, edge)));
    }
    // The icon offers the panel sizes themselves, not scaled copies.
    const QIcon icon = TrayMark::icon(false);
    for (const int size : {16, 22, 24, 32}) EXPECT_EQ(icon.actualSize(QSize(size, size)), QSize(size, size));
}

TEST(TrayMark, ContactSheetOnLightAndDarkPanels) {
    const int sizes[] = {16, 22, 24, 32};
    const int zoom = 6;
    QImage sheet(zoom * (16 + 22 + 24 + 32 + 5 * 4), zoom * (32 + 4) * 4, QImage::Format_RGB32);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    int row = 0;
    for (const QColor panel : {QColor(240, 240, 240), QColor(40, 40, 44)}) {
        for (const bool loading : {false, true}) {
            painter.fillRect(QRect(0, row * zoom * 36, sheet.width(), zoom * 36), panel);
            int x = 4;
            for (const int size : sizes) {
                painter.drawImage(QRect(x * zoom, (row * 36 + 2) * zoom, size * zoom, size * zoom), TrayMark::image(size, loading));
                x += size + 4;
            }
            ++row;
        }
    }
    painter.end();
    const QString folder = QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture");
    QDir().mkpath(folder);
    ASSERT_TRUE(sheet.save(folder + "/tray-mark-sizes.png"));
}

}  // namespace
