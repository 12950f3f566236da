#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPalette>

#include "NuvloUI/Qt/QtColor.h"

namespace {

using namespace nuvlo::ui;

TEST(QtColor, ConversionAndAppearance) {
    EXPECT_EQ(toQColor({239, 68, 68}), QColor(239, 68, 68));
    EXPECT_EQ(toQColor({239, 68, 68}).alpha(), 255);

    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    EXPECT_EQ(appearanceOf(light), Appearance::light);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    EXPECT_EQ(appearanceOf(dark), Appearance::dark);
}

TEST(QtColor, TagBackgroundWidensOnlySideways) {
    EXPECT_EQ(tagBackgroundRect(QRectF(10, 5, 20, 8)), QRectF(4, 5, 32, 8));
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawTagBackground(painter, QRectF(10, 5, 20, 10), NuvloColor::red, Appearance::light);
    painter.end();
    EXPECT_EQ(image.pixelColor(20, 10), QColor(0xFE, 0xE2, 0xE2));
    EXPECT_EQ(image.pixelColor(20, 2).alpha(), 0);  // nothing above
    EXPECT_EQ(image.pixelColor(1, 10).alpha(), 0);  // beyond the 6 points
}

}  // namespace
