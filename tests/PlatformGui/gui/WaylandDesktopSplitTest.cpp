#include <gtest/gtest.h>

#include <QPainter>

#include "PlatformGui/Backends/WaylandGlobalShortcuts.h"
#include "PlatformGui/Backends/WaylandScreenCapture.h"
#include "PlatformGui/PlatformGuiError.h"
#include "PlatformGui/PlatformServices.h"

namespace {

using namespace nuvlo::platformgui;

// A desktop picture whose every output area is filled with its own colour and framed by a one
// pixel border of another, so a cut one pixel off shows either a neighbour's colour or no frame.
QImage paintDesktop(QSize size, const std::vector<QRect>& areas) {
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (std::size_t i = 0; i < areas.size(); ++i) {
        painter.fillRect(areas[i], QColor(40 + 60 * int(i), 200, 100));
        painter.setPen(QColor(255, 0, 255));
        painter.drawRect(areas[i].adjusted(0, 0, -1, -1));
    }
    return picture;
}

TEST(WaylandDesktopSplit, EachOutputGetsExactlyItsAreaOfThePictureAtThePicturesDensity) {
    struct Case {
        const char* what;
        std::vector<WaylandOutput> outputs;  // with the ratio Qt reports
        QSize picture;                       // as the compositor renders the whole layout
        std::vector<QRect> areas;            // each output's area in the picture
        qreal density;                       // the picture's pixels per point
    };
    const Case cases[] = {
        {"side by side, different heights",
         {{nullptr, "A", QRect(0, 0, 640, 480), 1.0}, {nullptr, "B", QRect(640, 0, 320, 200), 1.0}},
         QSize(960, 480),
         {QRect(0, 0, 640, 480), QRect(640, 0, 320, 200)},
         1.0},
        {"an output left of the origin and lower",
         {{nullptr, "A", QRect(-300, 100, 300, 200), 1.0}, {nullptr, "B", QRect(0, 0, 400, 300), 1.0}},
         QSize(700, 300),
         {QRect(0, 100, 300, 200), QRect(300, 0, 400, 300)},
         1.0},
        {"both scaled by two",
         {{nullptr, "A", QRect(0, 0, 200, 100), 2.0}, {nullptr, "B", QRect(0, 100, 200, 100), 2.0}},
         QSize(400, 400),
         {QRect(0, 0, 400, 200), QRect(0, 200, 400, 200)},
         2.0},
        // sway at 1.5: 1280x720 and 1024x768 pixels are 853x480 and 682x512 points; the picture
        // puts the second output at pixel 1280, where 853 x 1.5 falls half-way.
        {"sway at 1.5, reported as 2",
         {{nullptr, "A", QRect(0, 0, 853, 480), 2.0}, {nullptr, "B", QRect(853, 0, 682, 512), 2.0}},
         QSize(2304, 768),
         {QRect(0, 0, 1280, 720), QRect(1280, 0, 1024, 768)},
         1.5},
        // sway at 1.25: 768 rows are 614 points, which the compositor renders as 767 rows.
        {"sway at 1.25, reported as 2",
         {{nullptr, "A", QRect(0, 0, 1024, 576), 2.0}, {nullptr, "B", QRect(1024, 0, 819, 614), 2.0}},
         QSize(2304, 767),
         {QRect(0, 0, 1280, 720), QRect(1280, 0, 1024, 767)},
         1.25},
        {"one output at 1.25 of 1920x1080 points",
         {{nullptr, "A", QRect(0, 0, 1920, 1080), 2.0}},
         QSize(2400, 1350),
         {QRect(0, 0, 2400, 1350)},
         1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage desktop = paintDesktop(c.picture, c.areas);
        const std::vector<MonitorImage> monitors = splitDesktopImage(desktop, c.outputs);
        ASSERT_EQ(monitors.size(), c.outputs.size());
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            SCOPED_TRACE(c.outputs[i].name.toStdString());
            EXPECT_EQ(monitors[i].geometry, c.outputs[i].logical);
            EXPECT_EQ(monitors[i].devicePixelRatio, c.density);
            ASSERT_EQ(monitors[i].image.size(), c.areas[i].size());
            EXPECT_EQ(monitors[i].image, desktop.copy(c.areas[i]).convertToFormat(QImage::Format_RGB32));
        }
    }
}

TEST(WaylandDesktopSplit, AnOutputOfLowerScaleKeepsThePicturesOwnPixels) {
    // Rendered at scale 1.5 (sway with outputs at 1.5 and 1): the scale-one output covers 1.5
    // times its pixels in the picture, and those are the pixels its capture holds.
    const std::vector<WaylandOutput> outputs{{nullptr, "HIDPI", QRect(0, 0, 853, 480), 2.0}, {nullptr, "LOW", QRect(853, 0, 1024, 768), 1.0}};
    const QImage desktop = paintDesktop(QSize(2816, 1152), {QRect(0, 0, 1280, 720), QRect(1280, 0, 1536, 1152)});
    const auto monitors = splitDesktopImage(desktop, outputs);
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[1].devicePixelRatio, 1.5);
    EXPECT_EQ(monitors[1].image, desktop.copy(1280, 0, 1536, 1152).convertToFormat(QImage::Format_RGB32));
}

TEST(WaylandDesktopSplit, APictureThatDoesNotFitTheLayoutIsRefused) {
    const std::vector<WaylandOutput> outputs{{nullptr, "A", QRect(0, 0, 640, 480), 1.0}, {nullptr, "B", QRect(640, 0, 320, 200), 1.0}};
    for (const QImage& picture : {QImage(), QImage(960, 600, QImage::Format_RGB32), QImage(1000, 480, QImage::Format_RGB32)}) {
        SCOPED_TRACE(std::to_string(picture.width()) + "x" + std::to_string(picture.height()));
        try {
            splitDesktopImage(picture, outputs);
            ADD_FAILURE() << "a capture cut from the wrong place";
        } catch (const PlatformGuiError& error) {
            EXPECT_EQ(error.code(), PlatformGuiError::Code::captureFailed);
        }
    }
}

TEST(WaylandGlobalShortcuts, ChordsBecomePortalTriggers) {
    const std::pair<HotkeyChord, const char*> cases[] = {
        {{'A', Qt::ControlModifier | Qt::ShiftModifier}, "CTRL+SHIFT+a"},
        {{'5', Qt::AltModifier}, "ALT+5"},
        {{0xff61, Qt::MetaModifier}, "LOGO+Print"},
        {{0xffbe + 11, Qt::ControlModifier | Qt::AltModifier}, "CTRL+ALT+F12"},
        {{0x20, Qt::ControlModifier}, "CTRL+space"},
        {{0x1234, Qt::ControlModifier}, ""},  // no name: the desktop lets the user choose
    };
    for (const auto& [chord, trigger] : cases) EXPECT_EQ(portalTrigger(chord), trigger) << trigger;
}

TEST(PlatformServices, AWaylandSessionPrefersQtsWaylandPlatformWithXWaylandBehind) {
    struct Case {
        const char* sessionType;
        const char* waylandDisplay;
        const char* platforms;
    };
    for (const Case& c : {Case{"wayland", "wayland-1", "wayland;xcb"}, Case{"wayland", "", "wayland;xcb"},
                          Case{"", "wayland-0", "wayland;xcb"}, Case{"x11", "", ""}, Case{"tty", "", ""}}) {
        EXPECT_EQ(preferredQtPlatforms(c.sessionType, c.waylandDisplay), c.platforms) << c.sessionType << " " << c.waylandDisplay;
    }
}

}  // namespace
