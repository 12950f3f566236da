/*
 * Checks small widget helpers by drawing them and reading single pixels, then checks the screen,
 * image file and window helpers. The drawing tests depend on fixed panel sizes, because the
 * expected colours are tied to exact coordinates. Colour helpers follow the application palette,
 * so a test that needs the dark look sets that palette before it reads a colour. The last two
 * suites run without the kit's fixture and make their own files and windows. The activation policy
 * belongs to the whole application, so the window test sets a known value before each step that
 * should change or keep it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "KitTestSupport.h"
#include "OrvaneUI/Layout/Decorations.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Desktop/ScreenGeometry.h"
#include "OrvaneUI/Layout/ViewHelpers.h"
#include "OrvaneUI/Desktop/WindowHelpers.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

using Decorations = KitTest;

// The widget comes back without a parent, so the caller has to hand it to add() or give it one. A
// child widget paints its palette's Window colour only with autoFillBackground on; without that
// the pixel checks would see whatever lies behind it.
QWidget* panel(QSize size, QColor color = Qt::white) {
    auto* widget = new QWidget;
    widget->setFixedSize(size);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    return widget;
}

TEST_F(Decorations, BorderOnChosenEdgesAndAnEdgeFade) {
    QWidget* quote = add(panel({100, 20}));
    border(quote, 2, Edge::leading, QColor(200, 0, 0));
    QImage image = grabbed(quote);
    saveScreenshot(image, "border-leading");
    // A border 2 wide covers columns 0 and 1, so column 1 is its last pixel and column 2 the first
    // white one. Column 99 shows that the opposite edge got no border.
    EXPECT_EQ(image.pixelColor(1, 10), QColor(200, 0, 0));
    EXPECT_EQ(image.pixelColor(2, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(99, 10), QColor(Qt::white));

    QWidget* list = add(panel({120, 100}));
    QWidget* fade = edgeFadeOverlay(list, QColor(0, 0, 0));
    // The overlay lies on top of the list, so it has to let mouse events through or the list could
    // not be clicked or scrolled.
    EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
    image = grabbed(list);
    saveScreenshot(image, "edge-fade");
    // A black fade over a white panel makes lightness a direct measure of coverage: near 0 is
    // opaque, near 255 is clear. The panel is 100 high, so rows 0 and 99 are its two edges and row
    // 50 must be untouched.
    EXPECT_LT(image.pixelColor(60, 0).lightness(), 10);    // full colour at the edge
    EXPECT_GT(image.pixelColor(60, 19).lightness(), 200);  // nearly clear 20 points in
    EXPECT_EQ(image.pixelColor(60, 50), QColor(Qt::white));
    EXPECT_LT(image.pixelColor(60, 99).lightness(), 10);
}

TEST_F(Decorations, DotBadgeCentredOnTheTopTrailingCorner) {
    auto* holder = add(new QWidget);
    holder->setFixedSize(120, 60);
    auto* icon = panel({24, 24});
    icon->setParent(holder);
    icon->move(40, 20);
    // Qt leaves a widget hidden after setParent, so the icon needs its own show().
    icon->show();
    QWidget* dot = dotBadge(icon, true);
    QApplication::processEvents();
    EXPECT_EQ(dot->geometry(), QRect(60, 16, 8, 8));  // centre (64, 20): the icon's top right corner
    EXPECT_TRUE(closeColors(render(holder).pixelColor(64, 20), kLightAccent, 10));
    saveScreenshot(grabbed(holder), "dot-badge");
    icon->move(10, 30);
    // The icon's right edge is now at 10 + 24 = 34 and its top at 30, so the dot's rectangle
    // starts at (30, 26). QRect::center() rounds down for an even size: (30 + 37) / 2 = 33 and (26
    // + 33) / 2 = 29. No events are processed after the move, so the dot has to follow at once.
    EXPECT_EQ(dot->geometry().center(), QPoint(33, 29));
    EXPECT_FALSE(dotBadge(icon, false)->isVisible());
}

TEST_F(Decorations, CapsuleTagLook) {
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        // Text that looks like markup shows that the tag displays it literally instead of
        // rendering it in italics.
        auto* tag = add(new CapsuleTag("<i>beta</i>"));
        auto* label = tag->findChild<QLabel*>();
        EXPECT_EQ(label->text(), "<i>beta</i>");
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(tag->size(), label->sizeHint() + QSize(16, 4));
        const QColor accent = dark ? kDarkAccent : kLightAccent;
        EXPECT_EQ(label->palette().color(QPalette::WindowText), accent);
        // The capsule is filled with the accent at 20% opacity, so the expected colour is
        // translucent. The sample sits in row 1, close to the top edge, and the tolerance of 3
        // absorbs rounding.
        EXPECT_TRUE(closeColors(render(tag).pixelColor(tag->width() / 2, 1), withOpacity(accent, 0.2), 3));
        saveScreenshot(grabbed(tag), dark ? "capsule-tag-dark" : "capsule-tag-light");
    }
}

TEST_F(Decorations, SystemColoursFollowThePalette) {
    EXPECT_EQ(windowBackgroundColor(), QColor(236, 236, 236));
    EXPECT_EQ(textColor(), QColor(Qt::black));
    EXPECT_EQ(accentColor(), kLightAccent);
    QApplication::setPalette(kitPalette(true));
    EXPECT_EQ(windowBackgroundColor(), QColor(50, 50, 50));
    EXPECT_EQ(textColor(), QColor(Qt::white));
    EXPECT_EQ(textBackgroundColor(), QColor(30, 30, 30));
    // QColor stores alpha as an integer, so 0.1 does not come back exactly and needs a tolerance.
    EXPECT_NEAR(separatorColor().alphaF(), 0.1, 1e-3);
    // rgb() leaves the alpha out, so this compares the colour channels alone.
    EXPECT_EQ(separatorColor().rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(systemGray(), QColor(152, 152, 157));

    auto* content = add(panel({80, 40}, Qt::transparent));
    // panel() switched the fill on. With it off, the centre pixel read below can only come from
    // the effect background.
    content->setAutoFillBackground(false);
    auto* background = visualEffectBackground(content, 7, 0, false);
    EXPECT_EQ(background->material(), 7);
    EXPECT_EQ(background->geometry(), content->rect());
    EXPECT_EQ(render(content).pixelColor(40, 20), QColor(50, 50, 50));
}

TEST_F(Decorations, MenuButtonWithoutIndicatorAndAccessibilityIdentifier) {
    auto* button = new QToolButton;
    button->setText("More");
    plainStyleWithoutIndicator(button);
    EXPECT_TRUE(button->autoRaise());
    EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    // The helper reads the identifier through the base type's virtual method, and the text ends up
    // as the button's object name.
    struct Named : AccessibilityRepresentation {
        std::string identifierText() const override { return "captureButton"; }
    };
    accessibilityIdentifier(button, Named{});
    EXPECT_EQ(button->objectName(), "captureButton");
    // The button was given no parent and was not passed to add(), so the test deletes it itself.
    delete button;
}

TEST(ScreenHelpers, ScreensImagesAndFiles) {
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(screenNumber(primary), 0u);
    EXPECT_EQ(screenNumber(nullptr), std::nullopt);
    // Moving the pointer first gives screenUnderMouse() a known answer, wherever the pointer was
    // before.
    QCursor::setPos(primary->geometry().center());
    EXPECT_EQ(screenUnderMouse(), primary);

    QImage wide(40, 10, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    EXPECT_EQ(resizedImage(wide, {400, 100}).size(), QSize(400, 100));
    // The source is 4:1, which 400 by 100 keeps. A 10 by 10 target squashes it instead of giving
    // 10 by 3.
    EXPECT_EQ(resizedImage(wide, {10, 10}).size(), QSize(10, 10));  // no aspect correction

    QTemporaryDir folder;
    const QString png = folder.filePath("a.png");
    ASSERT_TRUE(wide.save(png));
    const QString text = folder.filePath("b.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists and has content, so the refusal below is about what it holds and not about a
    // missing or empty file.
    file.write("hello");
    file.close();
    EXPECT_TRUE(cgImageFromURL(png).has_value());
    EXPECT_FALSE(cgImageFromURL(text).has_value());
    EXPECT_FALSE(cgImageFromURL(folder.path()).has_value());  // a folder is no image file
    const auto images = cgImagesFromURLs({text, png, folder.filePath("missing.png"), png});
    // The text file and the missing path are skipped without failing the call, and the picture
    // listed twice is loaded twice.
    EXPECT_EQ(images.size(), 2u);
}

TEST(WindowHelpers, HostingWindowReportsAndTheActivationRule) {
    QWidget window;
    window.setObjectName("aiSession");
    auto* inner = new QWidget(&window);
    std::vector<QWidget*> reported;
    QWidget* bound = nullptr;
    // The two helpers differ in timing: this one has reported by the time show() returns, while
    // bindWindow() delivers once events are processed.
    onHostingWindow(inner, [&](QWidget* w) { reported.push_back(w); });
    bindWindow(inner, [&](QWidget* w) { bound = w; });
    auto* policy = autoActivationPolicy(inner);
    window.show();
    EXPECT_EQ(reported, std::vector<QWidget*>{&window});  // synchronously
    EXPECT_EQ(bound, nullptr);                           // on the next turn
    QApplication::processEvents();
    EXPECT_EQ(bound, &window);
    EXPECT_EQ(policy->window(), &window);

    // Its own window becoming active makes the application regular.
    setActivationPolicy(ActivationPolicy::accessory);
    // The event is sent by hand, so the test does not depend on the window system really
    // activating the window. The policy was set to accessory just before, so a change to regular
    // can be seen.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    QApplication::processEvents();
    EXPECT_EQ(currentActivationPolicy(), ActivationPolicy::regular);

    // Another window becoming active changes nothing.
    QWidget other;
    other.setObjectName("settings");
    other.show();
    setActivationPolicy(ActivationPolicy::accessory);
    // The policy object sits inside the first window, so the same event on this one must not reach
    // it.
    QApplication::sendEvent(&other, &activate);
    QApplication::processEvents();
    EXPECT_EQ(currentActivationPolicy(), ActivationPolicy::accessory);

    // Closing one of two counting windows keeps the policy; closing the last one makes it accessory.
    setActivationPolicy(ActivationPolicy::regular);
    window.close();
    // The second window is still open here, so the count does not drop to zero and the policy
    // stays regular.
    QApplication::processEvents();
    EXPECT_EQ(currentActivationPolicy(), ActivationPolicy::regular);
    other.close();
    // This test attached no policy object to the second window, so the recount is asked for
    // directly after it closes.
    updateActivationPolicy();
    EXPECT_EQ(currentActivationPolicy(), ActivationPolicy::accessory);
}

}  // namespace
