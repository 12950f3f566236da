/*
 * Checks the logo by its drawn pixels and the user avatar by its fallback text and disc colour.
 * The logo tests paint into an off-screen image and compare positions or alpha within tolerances.
 * The avatar colour test switches the application's palette, which the whole process shares, and
 * therefore puts the light one back at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "Nuvlo_Capture/Windows/LogoView.h"
#include "Nuvlo_Capture/Windows/UserAvatarView.h"
#include "Nuvlo_Capture/support/WindowsTestSupport.h"
#include "OrvaneUI/Images/AvatarView.h"

namespace {

using namespace nuvlo::capture;

QImage drawn(const LogoView::Geometry& geometry, QSize size = {200, 200}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    LogoView::paint(painter, QPointF(size.width() / 2.0, size.height() / 2.0), geometry, Qt::black);
    return image;
}

// The bounding box of the pixels in the mark's purple.
QRect purpleBox(const QImage& image) {
    // A null rectangle united with another gives the other, so the first match starts the box, and
    // no match leaves it null. Only opaque pixels of the exact colour count; blended edge pixels
    // stay out.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255 && c.red() == 0xA8 && c.green() == 0x55 && c.blue() == 0xF7) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST(LogoView, TheFrontSquareMovesUpAndRightByTheOffsetScale) {
    // Size 80, outline 8 wide: the fill shows inside the outline's inner half (4 points).
    const QRect centred = purpleBox(drawn({80, 0, 0}));
    EXPECT_NEAR(centred.center().x(), 100, 1);
    EXPECT_NEAR(centred.center().y(), 100, 1);
    EXPECT_NEAR(centred.width(), 80 - 8, 2);
    EXPECT_NEAR(centred.height(), 80 - 8, 2);
    // An offset scale of 0.1 on size 80 is 8 points. Image y grows downwards, so moving up shows
    // as -8.
    const QRect moved = purpleBox(drawn({80, 0.1, 0}));
    EXPECT_NEAR(moved.center().x() - centred.center().x(), 8, 1);
    EXPECT_NEAR(moved.center().y() - centred.center().y(), -8, 1);
}

TEST(LogoView, OneDashAndGapLaterTheOutlineLooksTheSame) {
    const qreal size = 70;
    const auto [dash, gap] = LogoView::dashPattern(size);
    EXPECT_DOUBLE_EQ(dash, size / 3.5);
    EXPECT_DOUBLE_EQ(gap, size / 7);
    // For size 70 the dash is 20 and the gap 10, so a phase of 33 must look like 3, while 13 puts
    // gaps where dashes were. That last image shows the comparison can see a shift at all.
    const QImage start = drawn({size, 0.1, 3});
    const QImage period = drawn({size, 0.1, 3 + dash + gap});
    const QImage half = drawn({size, 0.1, 3 + dash / 2});
    int periodDifferences = 0;
    int halfDifferences = 0;
    for (int y = 0; y < start.height(); ++y) {
        for (int x = 0; x < start.width(); ++x) {
            // A difference of up to 40 of 255 is let pass as edge smoothing.
            if (std::abs(qAlpha(start.pixel(x, y)) - qAlpha(period.pixel(x, y))) > 40) ++periodDifferences;
            if (std::abs(qAlpha(start.pixel(x, y)) - qAlpha(half.pixel(x, y))) > 40) ++halfDifferences;
        }
    }
    EXPECT_LT(periodDifferences, 20);
    EXPECT_GT(halfDifferences, 200);
}

TEST(UserAvatar, TheFallbackIsTheFirstWholeCharacter) {
    struct Case {
        const char* name;
        const char* text;
    };
    // The accented and emoji rows hold characters made of several code points; cutting after the
    // first would lose the accent or the skin tone.
    for (const auto& [name, text] : std::vector<Case>{{"ada", "a"},
                                                     {"Ada", "A"},
                                                     {"\xC3\x89lise", "\xC3\x89"},               // precomposed É
                                                     {"E\xCC\x81lise", "E\xCC\x81"},             // E and a combining accent
                                                     {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD Bo", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"},  // thumbs up, skin tone
                                                     {"", ""}}) {
        EXPECT_EQ(avatarFallbackText(QString::fromUtf8(name)), QString::fromUtf8(text)) << name;
    }
}

TEST(UserAvatar, TheDiscIsOrangeForEveryoneInEachAppearance) {
    struct Case {
        bool dark;
        const char* colour;
    };
    for (const auto& [dark, colour] : std::vector<Case>{{false, "#fb923c"}, {true, "#e79450"}}) {
        QApplication::setPalette(nuvlo::capture::testing::windowsPalette(dark));
        // Two names with one expected colour: the name must not influence the disc.
        for (const char* name : {"Ada", "Zed"}) {
            std::unique_ptr<orvane::ui::AvatarView> avatar(makeUserAvatarView(name, "", 32));
            EXPECT_EQ(avatar->config()->bgColor.name(), colour) << name;
        }
        // A view made earlier follows the switch.
    }
    QApplication::setPalette(nuvlo::capture::testing::windowsPalette(false));
    std::unique_ptr<orvane::ui::AvatarView> avatar(makeUserAvatarView("Ada", "", 32));
    QApplication::setPalette(nuvlo::capture::testing::windowsPalette(true));
    // Lets events queued by the palette change be delivered before the colour is read.
    QApplication::processEvents();
    EXPECT_EQ(avatar->config()->bgColor.name(), "#e79450");
    QApplication::setPalette(nuvlo::capture::testing::windowsPalette(false));
}

}  // namespace
